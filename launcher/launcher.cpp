#include "launcher/launcher.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/command/process.h"
#include "platform/dos/dos.h"
#include "platform/pc/pc.h"
#include "platform/pc/session.h"

namespace {

constexpr size_t kComSpecMax = 79;
constexpr size_t kCommandBufferMax = 255;

uint8_t* CommandBuffer() {
  return pc::At(pc::kLauncherSegment, pc::kCommandBufferOffset);
}

// The directory part of the launcher's own path. The path is not cut at DOS's 79
// characters: a deep install directory would otherwise name a parent directory and the
// file manager would never be found. A path without any backslash leaves it empty.
std::string HomeDirOf(std::string path) {
  size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return {};
  path.resize(slash + 1);
  return path;
}

}  // namespace

std::string CommandBufferText() {
  const uint8_t* buffer = CommandBuffer();
  return std::string(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
}

void SetCommandBuffer(std::string_view text) {
  uint8_t* buffer = CommandBuffer();
  size_t length = std::min(text.size(), kCommandBufferMax);
  buffer[0] = static_cast<uint8_t>(length);
  std::memcpy(buffer + 1, text.data(), length);
}

std::string FileManagerTail(std::string_view homeDir, std::string_view displaySwitch,
                            std::string_view startDir) {
  std::string tail = "/C ";
  tail += homeDir;
  tail += "KRILMAIN.EXE ";
  tail += std::to_string(pc::kLauncherSegment);
  tail += ' ';
  tail += std::to_string(pc::kCommandBufferOffset);
  tail += ' ';
  tail += homeDir;
  tail += ' ';
  tail += displaySwitch;
  if (!startDir.empty()) {
    if (!displaySwitch.empty()) tail += ' ';
    tail += startDir;
  }
  return tail;
}

int LauncherMain(int argc, char** argv, std::string_view startDir) {
  // Only the first character of the first argument is passed on, unchanged: "cga" is the
  // C switch, "/C" passes "/", which the file manager ignores.
  std::string displaySwitch;
  if (argc > 1 && argv[1][0] != '\0') displaySwitch = argv[1][0];

  std::fputs("KRIL two-panel file manager. Version 4.01. Made for the KRIL project.\n", stdout);
  std::fflush(stdout);

  std::string comSpec = dos::GetEnv("COMSPEC");
  if (comSpec.size() > kComSpecMax) comSpec.resize(kComSpecMax);
  std::string homeDir = HomeDirOf(dos::ProgramPath());
  // What a killed earlier run left in the home folder (temporaries of copies, saves and
  // state files) goes before the panels could show it.
  dos::RemoveStaleTemps();

  SetCommandBuffer("///0");
  for (bool firstPass = true;; firstPass = false) {
    // Keys typed while the file manager starts wait in the BIOS buffer for it instead of
    // going to the pty, where nobody would read them; the request gets the pty again.
    // The start directory holds for the first pass only: later passes come back where the
    // user left.
    pc::BeginConsoleProgram();
    dos::Exec(comSpec,
              FileManagerTail(homeDir, displaySwitch, firstPass ? startDir : std::string_view()));
    pc::EndConsoleProgram();
    std::string request = CommandBufferText();
    if (request.starts_with("///")) return 1;
    dos::Exec(comSpec, "/C " + request);
    if (request == "EXIT") return 0;
    SetCommandBuffer("///");
  }
}
