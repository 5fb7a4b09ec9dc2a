/*
 * Cuts command text into pieces without touching files or interpreter state. ParseLine splits a
 * line into stages but leaves the quotes in the stage text, so SplitCommand and SplitParameters
 * can still see them when that text is split further. ExpandBatchLine works on a raw batch line
 * and reaches parameters and variables only through its two callbacks.
 */
#include "platform/command/interpreter/parse.h"

#include "platform/command/text.h"

namespace command {
namespace {

bool IsNameEnd(char c) {
  return IsBlank(c) || c == '/' || c == ';' || c == ',' || c == '=';
}

// The file name after a redirection sign: blanks first, then up to a blank or another
// sign. Quotes group, and are removed.
std::string TakeFileName(std::string_view line, size_t& i) {
  while (i < line.size() && IsBlank(line[i])) ++i;
  std::string name;
  bool quoted = false;
  for (; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    // The stopping character is left for the caller's loop, so "a>b>c" gives two redirections in
    // turn. Inside an open quote nothing stops the name before the end of the line.
    if (!quoted && (IsBlank(c) || c == '<' || c == '>' || c == '|')) break;
    name += c;
  }
  return name;
}

}  // namespace

bool ParseLine(std::string_view line, std::vector<Stage>& stages, std::string& error) {
  stages.clear();
  Stage stage;
  bool quoted = false;
  for (size_t i = 0; i < line.size();) {
    char c = line[i];
    if (c == '"') quoted = !quoted;
    if (quoted || (c != '<' && c != '>' && c != '|')) {
      stage.text += c;
      ++i;
      continue;
    }
    if (c == '|') {
      if (Trim(stage.text).empty()) {
        error = "Syntax error";
        return false;
      }
      stages.push_back(std::move(stage));
      stage = Stage{};
      ++i;
      continue;
    }
    // Both signs of ">>" must be skipped: with one left, TakeFileName would stop on it at once and
    // the empty name would be a syntax error.
    bool append = c == '>' && i + 1 < line.size() && line[i + 1] == '>';
    i += append ? 2 : 1;
    std::string name = TakeFileName(line, i);
    if (name.empty()) {
      error = "Syntax error";
      return false;
    }
    if (c == '<') {
      stage.input = name;
    } else {
      stage.output = name;
      // Set for each output sign, so in ">>a >b" the later one also clears append.
      stage.append = append;
    }
  }
  // Only a line with a pipe is refused here; a blank line or a bare ">file" passes as one stage
  // without a command.
  if (!stages.empty() && Trim(stage.text).empty()) {
    error = "Syntax error";
    return false;
  }
  stages.push_back(std::move(stage));
  return true;
}

CommandWord SplitCommand(std::string_view text) {
  size_t i = 0;
  while (i < text.size() &&
         (IsBlank(text[i]) || text[i] == ';' || text[i] == ',' || text[i] == '='))
    ++i;
  CommandWord word;
  if (i < text.size() && text[i] == '"') {
    size_t close = text.find('"', i + 1);
    // An unclosed quote takes the rest of the text as the name and leaves the tail empty.
    if (close == std::string_view::npos) close = text.size();
    word.name = std::string(text.substr(i + 1, close - i - 1));
    i = close < text.size() ? close + 1 : close;
  } else {
    std::string_view rest = text.substr(i);
    // Without this case "/usr/bin/ls" would end at its first slash and give an empty name.
    bool hostPath = rest.starts_with("/") || rest.starts_with("./") || rest.starts_with("../");
    size_t start = i;
    while (i < text.size() && !(hostPath ? IsBlank(text[i]) : IsNameEnd(text[i]))) ++i;
    word.name = std::string(text.substr(start, i - start));
  }
  word.tail = std::string(text.substr(i));
  return word;
}

std::vector<std::string> SplitParameters(std::string_view text) {
  std::vector<std::string> params;
  size_t i = 0;
  auto separator = [](char c) { return IsBlank(c) || c == ',' || c == ';' || c == '='; };
  while (i < text.size()) {
    while (i < text.size() && separator(text[i])) ++i;
    if (i >= text.size()) break;
    std::string param;
    bool quoted = false;
    for (; i < text.size() && (quoted || !separator(text[i])); ++i) {
      if (text[i] == '"') quoted = !quoted;
      param += text[i];
    }
    params.push_back(std::move(param));
  }
  return params;
}

std::string ExpandBatchLine(std::string_view line, const std::function<std::string(int)>& param,
                            const std::function<std::string(const std::string&)>& env) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '%') {
      out += line[i];
      continue;
    }
    if (i + 1 >= line.size()) break;
    char next = line[i + 1];
    if (next == '%') {
      out += '%';
      ++i;
    } else if (next >= '0' && next <= '9') {
      out += param(next - '0');
      ++i;
    } else {
      size_t close = line.find('%', i + 1);
      // With no closing sign only the "%" is dropped; the characters after it are copied as plain
      // text.
      if (close == std::string_view::npos) continue;
      std::string name(line.substr(i + 1, close - i - 1));
      out += env(UpperText(name));
      i = close;
    }
  }
  return out;
}

}  // namespace command
