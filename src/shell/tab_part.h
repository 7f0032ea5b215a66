// A tab's part of App: what one tab keeps between frames, of a type defined in the
// tab's own folder. The shell holds it through this handle to a type it never sees
// complete; the tab's arm makes it, with the dropper that knows the type.
#pragma once
#include <utility>

namespace korva {

template <class T>
class TabPart {
 public:
  TabPart() = default;
  TabPart(T* part, void (*drop)(T*)) noexcept : part_(part), drop_(drop) {}
  TabPart(TabPart&& other) noexcept : part_(std::exchange(other.part_, nullptr)), drop_(other.drop_) {}
  TabPart& operator=(TabPart&& other) noexcept {
    if (this != &other) {
      reset();
      part_ = std::exchange(other.part_, nullptr);
      drop_ = other.drop_;
    }
    return *this;
  }
  TabPart(const TabPart&) = delete;
  TabPart& operator=(const TabPart&) = delete;
  ~TabPart() { reset(); }

  T* get() const noexcept { return part_; }
  void reset() noexcept {
    if (part_ != nullptr) drop_(std::exchange(part_, nullptr));
  }

 private:
  T* part_ = nullptr;
  void (*drop_)(T*) = nullptr;
};

// The rest is used only in the tab's folder, where T is complete.
template <class T>
TabPart<T> make_tab_part() {
  return TabPart<T>(new T(), [](T* part) { delete part; });
}

// The tab's part, made empty when the tab has not made it yet (an App built without
// the start hooks, as tests do).
template <class T>
T& part_of(TabPart<T>& handle) {
  if (handle.get() == nullptr) handle = make_tab_part<T>();
  return *handle.get();
}
template <class T>
const T& part_of(const TabPart<T>& handle) {
  static const T empty{};
  return handle.get() != nullptr ? *handle.get() : empty;
}

}  // namespace korva
