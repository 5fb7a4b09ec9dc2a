// The editor's text: a gap buffer of bytes. Line ends are LF, or CR LF taken as one; the
// bytes themselves are never translated, so what was loaded is what is saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// The memory guard: the most bytes all text buffers together may hold (the framework's
// heap limit). Going past it, or a failed allocation, throws std::bad_alloc, which the
// editor turns into "Not enough memory for this operation.".
void SetTextMemoryLimit(size_t bytes);
size_t TextMemoryLimit();

class TextBuffer {
 public:
  TextBuffer() = default;
  ~TextBuffer();
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  size_t Length() const { return data_.size() - (gapEnd_ - gapStart_); }
  uint8_t At(size_t pos) const {
    return static_cast<uint8_t>(pos < gapStart_ ? data_[pos] : data_[pos + (gapEnd_ - gapStart_)]);
  }
  // Replaces the whole text (the string's memory is taken over).
  void Assign(std::string&& text);
  // Loading in place, without a second copy of a large file: room for `size` bytes to be
  // filled by the caller, then FinishLoad with the count actually filled.
  char* PrepareLoad(size_t size);
  void FinishLoad(size_t count);
  void Insert(size_t pos, std::string_view text);
  void Erase(size_t pos, size_t count);
  std::string Text(size_t pos, size_t count) const;
  // The two contiguous parts of the text, in order.
  std::string_view Part1() const { return {data_.data(), gapStart_}; }
  std::string_view Part2() const { return {data_.data() + gapEnd_, data_.size() - gapEnd_}; }
  // The whole text as one contiguous view (moves the gap to the end).
  std::string_view Contiguous();

  // Number of line feeds; the text has LineFeeds() + 1 lines.
  size_t LineFeeds() const { return lineFeeds_; }
  size_t CountLineFeeds(size_t from, size_t to) const;

  // Lines.
  size_t LineStart(size_t pos) const;
  size_t LineEnd(size_t pos) const;   // the CR of a CR LF, the LF, or the end of the text
  size_t NextLine(size_t pos) const;  // start of the next line, or Length()
  size_t PrevLine(size_t pos) const;  // start of the previous line (0 on the first)
  // `count` lines forward (positive) or back from the start of pos's line.
  size_t MoveLines(size_t pos, long long count) const;
  // Characters, with a CR LF pair as one step; in UTF-8 text a character's sequence is one
  // step too.
  size_t NextChar(size_t pos) const;
  size_t PrevChar(size_t pos) const;
  bool IsLineEnd(size_t pos) const;
  // The bytes of the character at pos (1, or in UTF-8 text its sequence's length; a byte
  // that begins no well-formed sequence is a character of its own).
  size_t CharLength(size_t pos) const;

  // The text's encoding: UTF-8, or (false) bytes in code page 437. The bytes are the same
  // either way; the encoding says how they make characters.
  bool utf8 = false;

 private:
  void MoveGap(size_t pos);
  void Reserve(size_t extra);
  size_t FindLF(size_t from) const;        // next LF at or after from, or Length()
  size_t FindLFBack(size_t before) const;  // last LF before `before`, or npos

  void Adopt(std::vector<char>& fresh);  // accounts for the new storage, then takes it
  std::vector<char> data_;
  size_t gapStart_ = 0, gapEnd_ = 0;
  size_t lineFeeds_ = 0;
};

}  // namespace fw
