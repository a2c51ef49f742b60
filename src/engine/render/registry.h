// Lists of the enabled components of one kind, kept by their onEnable/onDisable, so the
// renderer never scans every component of the scene.
#pragma once

#include <algorithm>
#include <vector>

namespace engine::detail {

template <class T>
class Registry {
public:
    void add(T* c) {
        if (std::find(items_.begin(), items_.end(), c) == items_.end()) items_.push_back(c);
    }
    void remove(T* c) { items_.erase(std::remove(items_.begin(), items_.end(), c), items_.end()); }
    const std::vector<T*>& items() const { return items_; }

private:
    std::vector<T*> items_;
};

template <class T>
Registry<T>& registryOf() {
    static Registry<T> r;
    return r;
}

}  // namespace engine::detail
