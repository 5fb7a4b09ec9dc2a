// Message boxes: a text, a title that follows the kind and a row of buttons.
#pragma once

#include <string>

#include "framework/view.h"

namespace fw {

enum : uint16_t {
  kMfWarning = 0x0000,
  kMfError = 0x0001,
  kMfInformation = 0x0002,
  kMfConfirmation = 0x0003,
  kMfYesButton = 0x0100,
  kMfNoButton = 0x0200,
  kMfOKButton = 0x0400,
  kMfCancelButton = 0x0800,
  kMfYesNoCancel = kMfYesButton | kMfNoButton | kMfCancelButton,
  kMfOKCancel = kMfOKButton | kMfCancelButton,
};

// Centred on the desktop; gives cm::kYes, kNo, kOK or kCancel.
int MessageBox(const std::string& text, uint16_t flags);
// At `bounds` (global screen cells).
int MessageBoxRect(const Rect& bounds, const std::string& text, uint16_t flags);

}  // namespace fw
