#pragma once

#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

namespace vexo::platform {

// Shared state handed to commands, one value per type, registered once before the shell is built.
class StateRegistry {
 public:
  template <class T>
  void manage(std::shared_ptr<T> state) {
    auto [_, inserted] = states_.emplace(std::type_index(typeid(T)), std::move(state));
    if (!inserted) throw std::logic_error("state of this type is already managed");
  }

  // Null when nothing of that type was registered.
  template <class T>
  std::shared_ptr<T> get() const {
    auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace vexo::platform
