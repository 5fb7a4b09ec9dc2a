// KRIL, the launcher: starts the file manager in a loop and runs the request it leaves in
// the CommandBuffer through the command interpreter named by COMSPEC.
#pragma once

#include <string>
#include <string_view>

// The launcher loop. Exit code 0 after "EXIT", 1 when the file manager did not start,
// refused to start or failed at start-up. A start directory (a DOS path ending in a
// backslash) opens the active panel there on the first pass.
int LauncherMain(int argc, char** argv, std::string_view startDir = {});

// The CommandBuffer: a length-prefixed string of at most 255 characters in the launcher's
// data segment of the PC memory, where the file manager writes its request.
std::string CommandBufferText();
void SetCommandBuffer(std::string_view text);

// The command tail that starts the file manager, as the launcher builds it; a start
// directory follows the switch (or takes its place when there is none).
std::string FileManagerTail(std::string_view homeDir, std::string_view displaySwitch,
                            std::string_view startDir = {});
