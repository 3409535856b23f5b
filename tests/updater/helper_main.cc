// A program the Updater starts in place of a flasher or the main program.
// It appends one line to $KALVOR_ROOT/helper.log:
//   <name> [<arg> ...] image=<yes|no>
// where <name> is the file name it runs under and the image is the one a
// flasher of that name programs (none for other names: "image=no"); then
// it exits with the number in $KALVOR_ROOT/exit-<name>, or 0; the word
// "hang" there keeps it running until it is killed.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/fs/files.h"
#include "platform/proc/process.h"

int main(int argc, char** argv) {
  const std::string name = std::filesystem::path(argv[0]).filename().string();
  const std::string root = std::getenv("KALVOR_ROOT") ? std::getenv("KALVOR_ROOT") : ".";
  std::string image;
  if (name == "Dravik.exe") image = "duzevaz.hex";
  if (name == "DravikVariac.exe") image = "variac.hex";
  const bool has = !image.empty() && (platform::FileExists("\\FlashDisk\\Melkaris\\update\\" + image) ||
                                      platform::FileExists("\\Mounted_Volume\\update\\" + image));
  std::string line = name;
  for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
  line += has ? " image=yes\n" : " image=no\n";
  std::ofstream(root + "/helper.log", std::ios::app) << line;
  std::ifstream code(root + "/exit-" + name);
  std::string word;
  if (code) code >> word;
  if (word == "hang") {
    for (;;) ::pause();
  }
  const std::uint32_t exitCode = word.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(word));
  platform::ExitProcess(exitCode);
}
