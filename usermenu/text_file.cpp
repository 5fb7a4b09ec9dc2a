#include "usermenu/text_file.h"

#include "state/config.h"
#include "state/error.h"

namespace krilmain {

namespace {

constexpr uint8_t kCtrlZ = 0x1A;

// The next byte of the text, or -1 at its end (or after a read failure).
int NextByte(TextReader& reader) {
  if (reader.position == reader.length) {
    if (reader.atEnd) return -1;
    size_t done = 0;
    if (dos::Read(reader.handle, reader.buffer, sizeof reader.buffer, done) != dos::kOk) {
      reader.failed = true;
      reader.atEnd = true;
      return -1;
    }
    reader.length = done;
    reader.position = 0;
    if (done == 0) {
      reader.atEnd = true;
      return -1;
    }
  }
  uint8_t byte = reader.buffer[reader.position];
  if (byte == kCtrlZ) {
    reader.atEnd = true;
    reader.length = reader.position;
    return -1;
  }
  ++reader.position;
  return byte;
}

int PeekByte(TextReader& reader) {
  int byte = NextByte(reader);
  if (byte >= 0) --reader.position;
  return byte;
}

}  // namespace

bool OpenText(TextReader& reader, std::string_view path) {
  reader = TextReader{};
  return dos::Open(path, dos::kRead, reader.handle) == dos::kOk;
}

bool ReadTextLine(TextReader& reader, std::string& line) {
  line.clear();
  int byte = NextByte(reader);
  if (byte < 0) return false;
  while (byte >= 0 && byte != '\n' && byte != '\r') {
    if (line.size() < kTextLineMax) line += static_cast<char>(byte);
    byte = NextByte(reader);
  }
  if (byte == '\r' && PeekByte(reader) == '\n') NextByte(reader);
  return !reader.failed;
}

bool CloseText(TextReader& reader) {
  bool closed = dos::Close(reader.handle) == dos::kOk;
  reader.handle = dos::kNoHandle;
  return closed;
}

bool IsFile(std::string_view path) {
  uint8_t attr = 0;
  return dos::GetAttr(path, attr) == dos::kOk && !(attr & dos::kDirectory);
}

std::string TempBatchName() {
  return HomeDir + "TEMP.BAT";
}

bool CreateTempBatch(dos::Handle& handle) {
  SetError(WriteError, TempBatchName());
  handle = dos::kNoHandle;
  // A new file each time: an old TEMP.BAT that is a link would otherwise have the batch
  // written over the file it points to.
  // Made exclusively, so nothing planted in its place between the two calls is written.
  dos::Erase(TempBatchName());
  if (dos::CreateNew(TempBatchName(), 0, handle) != dos::kOk) return false;
  if (WriteBatchLine(handle, "@ECHO OFF")) return true;
  dos::Close(handle);
  return false;
}

bool WriteBatchLine(dos::Handle handle, std::string_view line) {
  std::string text(line);
  text += "\r\n";
  size_t done = 0;
  return dos::Write(handle, text.data(), text.size(), done) == dos::kOk && done == text.size();
}

bool CloseTempBatch(dos::Handle handle) {
  if (dos::Close(handle) != dos::kOk) return false;
  ClearError();
  return true;
}

}  // namespace krilmain
