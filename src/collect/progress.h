#pragma once
// What a long operation tells the progress window: a caption, one line of text and a bar from 0 to 100.
// The window implements it; core code only talks to this interface. An implementation used from a
// worker thread hands each call over to the user-interface thread itself.
#include <string_view>

namespace ostrevia {

class Progress {
 public:
  virtual ~Progress() = default;
  virtual void Show(std::string_view caption) = 0;
  virtual void SetText(std::string_view text) = 0;
  virtual void SetPosition(int percent) = 0;  // 0..100
  virtual void Hide() = 0;
};

// For callers that show nothing.
class NoProgress final : public Progress {
 public:
  void Show(std::string_view) override {}
  void SetText(std::string_view) override {}
  void SetPosition(int) override {}
  void Hide() override {}
};

}  // namespace ostrevia
