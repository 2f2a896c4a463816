/*
 * Names the DVB-S2 codes of kDvbS2Codes and finds one by frame and rate.
 */
#include "code/DvbS2Codes.h"

std::string TDvbS2Code::Name() const {
  return std::string(FrameName(Frame)) + " " + std::string(Rate);
}

const TDvbS2Code& DefaultDvbS2Code() {
  return kDvbS2Codes[kDefaultDvbS2CodeIndex];
}

const TDvbS2Code* FindDvbS2Code(TFrame frame, std::string_view rate) {
  for (const TDvbS2Code& code : kDvbS2Codes)
    if (code.Frame == frame && code.Rate == rate) return &code;
  return nullptr;
}

std::string_view FrameName(TFrame frame) {
  return frame == TFrame::Normal ? "normal" : "short";
}
