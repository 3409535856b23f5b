// Export of the stored measurements to a USB disk, for the PC application.
//
// For every stored measurement (auto-test instance rows and rows whose
// customer is gone left out) the two blobs go into the work folder
// "<storage root>Data\<folder>\" as "<counter>.HED" (SAFETY_HEADER) and
// "<counter>.DAT" (MEASUREMENT_HEX); each folder is zipped into
// "Data\<folder>.zip" with the entries under their bare names, and the
// archive is copied to the root of the attached USB disk as "<folder>.zbs",
// replacing an older one. The work folder is emptied afterwards.
//
// Folder names come from the FOLDER_NAME column, which starts with a customer
// name; on disk they are made safe for the file system (separators, "..",
// reserved and control characters become '_', and two names that would then
// meet get a "_2", "_3" ... of their own). FOLDER_NAME itself is not changed.
//
// Threads: ExportToUsbThread runs on a thread of its own (StartExportToUsb)
// beside the UI thread and reads the database through the shared connection.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// What the export needs of the shell above the store. The shell installs it
// at start-up; an unset entry does nothing.
struct ExportShell {
  // Nothing stored: the WarningMessage overlay with its warning header and
  // automatic hiding, OK hidden, this text (277), MessageShown set, hiding
  // started.
  std::function<void(std::u16string_view text)> showNothingStored;
  // The folder name of the attached USB disk ("USB HD"); empty when none.
  std::function<std::string()> usbDiskFolder;
  // The end: overlay hidden, MessageShown cleared, button sound.
  std::function<void()> finishExport;
  // The end when an archive could not be copied to the disk, in place of
  // finishExport: the warning that says so, with the error sound.
  std::function<void()> copyFailed;
};
// Safe from any thread.
void SetExportShell(ExportShell shell);

// The export (see above), then a wait of 3000 ms and finishExport, or
// copyFailed when a copy to the disk failed (the user would otherwise take
// the disk away believing it holds the measurements). With no stored
// measurement, only showNothingStored: no folder is made. Returns 0.
int ExportToUsbThread();
// Starts ExportToUsbThread on a thread of its own; false when it did not start.
bool StartExportToUsb();

// Deletes everything inside the folder (a device path), recursively, and
// leaves the folder itself. A path of 258 characters or more is refused.
// Links are removed, never followed.
void DeleteTree(std::u16string_view folder);

// The name under which a FOLDER_NAME (or a counter text) is written to disk:
// '\', '/', ':', '*', '?', '"', '<', '>', '|' and control characters become
// '_' (C0 and C1 controls, DEL, and the bidirectional controls U+202A-U+202E
// and U+2066-U+2069 among them), as do the dots of a run of two or more and a
// leading or trailing dot or blank. An empty name becomes "_".
std::u16string SafeExportName(std::u16string_view name);
