// The comment of one stored measurement: the Comment column and the comment
// field of its SAFETY_HEADER (bytes 91-150, UTF-16 big-endian), which the PC
// application reads. The AUTO pages change a step measurement's comment here.
//
// Threads: the UI thread, on the program's one connection.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The row's Comment; empty when the row has none (NULL) or does not exist.
std::u16string ReadMeasurementComment(int measurementId);

// Writes Comment (bound) and the header's comment field: the comment padded
// with blanks to 60 characters, its first 30 in bytes 91-150. A header that
// is missing or too short to hold the field is left as it is; the other
// bytes of the header stay as they were.
void WriteMeasurementComment(int measurementId, std::u16string_view comment);

// The stored SAFETY_HEADER bytes; none when the row or the blob is missing.
std::optional<std::string> ReadMeasurementSafetyHeader(int measurementId);
