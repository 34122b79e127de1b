#include "workbench/instruction_texts.h"

namespace {
// "\n" counts as one character, as in the rich text control.
const std::wstring kStartText =
    L"Click Select files to select .odg file(s) to repair.\nClick Repair files to see the preview of the .odg file(s).";

// The bold span of the `occurrence`-th (0-based) appearance of `word` in `text`.
BoldSpan SpanOf(const std::wstring& text, const std::wstring& word, int occurrence = 0) {
  std::size_t at = text.find(word);
  for (int i = 0; i < occurrence && at != std::wstring::npos; ++i) at = text.find(word, at + 1);
  return {static_cast<int>(at), static_cast<int>(word.size())};
}
}  // namespace

InstructionText StartInstruction() {
  return {kStartText,
          {SpanOf(kStartText, L"Select files"), SpanOf(kStartText, L".odg"), SpanOf(kStartText, L"Repair files"),
           SpanOf(kStartText, L".odg", 1)}};
}

InstructionText EmptiedListInstruction() {
  InstructionText instruction = StartInstruction();
  instruction.bold.push_back(SpanOf(kStartText, L"preview"));
  return instruction;
}
