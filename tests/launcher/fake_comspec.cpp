// A stand-in for the command interpreter named by COMSPEC in the launcher's tests: it logs
// every command tail and the CommandBuffer it finds, and when it is asked to start the
// file manager it answers with the next scripted request, written through the segment
// and offset of the tail as the file manager would. "-" leaves the buffer untouched.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/command/process.h"
#include "platform/pc/pc.h"

int main(int argc, char** argv) {
  if (!pc::AttachInherited()) return 3;
  std::string tail = dos::CommandTail();
  if (tail.empty()) {
    for (int i = 1; i < argc; ++i) tail += (i > 1 ? " " : "") + std::string(argv[i]);
  }
  const uint8_t* buffer = pc::At(pc::kLauncherSegment, pc::kCommandBufferOffset);
  std::ofstream log(std::getenv("FAKECOM_LOG"), std::ios::app);
  log << "[" << std::string(reinterpret_cast<const char*>(buffer + 1), buffer[0]) << "] " << tail
      << "\n";

  if (tail.find("KRILMAIN.EXE") == std::string::npos) return 0;
  std::string scriptPath = std::getenv("FAKECOM_SCRIPT");
  std::vector<std::string> replies;
  {
    std::ifstream in(scriptPath);
    for (std::string line; std::getline(in, line);) replies.push_back(line);
  }
  if (replies.empty()) return 0;
  std::string reply = replies.front();
  std::ofstream out(scriptPath, std::ios::trunc);
  for (size_t i = 1; i < replies.size(); ++i) out << replies[i] << "\n";
  if (reply == "-") return 0;

  std::istringstream words(tail);
  std::string slashC, program;
  unsigned segment = 0, offset = 0;
  words >> slashC >> program >> segment >> offset;
  uint8_t* target = pc::At(static_cast<uint16_t>(segment), static_cast<uint16_t>(offset));
  target[0] = static_cast<uint8_t>(reply.size());
  for (size_t i = 0; i < reply.size(); ++i) target[1 + i] = static_cast<uint8_t>(reply[i]);
  return 0;
}
