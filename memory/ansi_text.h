// Narrow (8-bit) text into a fixed wide buffer, for the memory pages, the
// message page's narrow setters and the stored records.
//
// The narrow text is in the device's ANSI code page (Windows-1252, one byte
// to one code unit; see platform/core/text.h).
//
// Threads: a pure function, safe from any thread.
#pragma once

// Converts the zero-terminated `text` (null counts as empty) into `dest`, a
// buffer of `size` wide characters including the terminator.
//   size < 1: returns 0 and writes nothing;
//   the text fits (at most size - 1 characters): dest holds it, terminated;
//   it does not fit: dest becomes the empty text.
// Returns 1 whenever size >= 1.
int AnsiToWide(const char* text, char16_t* dest, int size);
