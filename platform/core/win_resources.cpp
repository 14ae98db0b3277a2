/*
 * Keeps resources registered at run time in one map per resource type, keyed by id. Registering an
 * id again replaces the earlier entry, and a lookup returns a pointer into the map, or null for an
 * unknown id.
 */
#include "platform/port/win_resources.h"

#include "platform/core/lasting.h"

#include <map>

namespace {

template <class T>
std::map<int, T>& Registry() {
    // Each type T gets its own static map, made on the first call for that type and shared by the
    // Register, Find and id-listing calls.
    static Lasting<std::map<int, T>> entries;
    return *entries;
}

template <class T>
const T* Find(int id) {
    auto& entries = Registry<T>();
    auto it = entries.find(id);
    // The pointer refers to the node inside the map, and std::map does not move nodes when other
    // ids are added.
    return it == entries.end() ? nullptr : &it->second;
}

}  // namespace

void RegisterMenuResource(const MenuTemplate& menu) { Registry<MenuTemplate>()[menu.id] = menu; }
void RegisterAcceleratorResource(const AcceleratorTable& table) { Registry<AcceleratorTable>()[table.id] = table; }
void RegisterDialogResource(const DialogTemplate& dialog) { Registry<DialogTemplate>()[dialog.id] = dialog; }
void RegisterIconResource(const IconImage& icon) { Registry<IconImage>()[icon.id] = icon; }

const MenuTemplate* FindMenuResource(int id) { return Find<MenuTemplate>(id); }
const AcceleratorTable* FindAcceleratorResource(int id) { return Find<AcceleratorTable>(id); }
const DialogTemplate* FindDialogResource(int id) { return Find<DialogTemplate>(id); }
const IconImage* FindIconResource(int id) { return Find<IconImage>(id); }

std::vector<int> DialogResourceIds() {
    std::vector<int> ids;
    // The ids come out in ascending order because std::map keeps its keys sorted.
    for (const auto& entry : Registry<DialogTemplate>()) ids.push_back(entry.first);
    return ids;
}

int ResourceIdOf(LPCSTR name) {
    // Only integer ids packed into the pointer count, as IS_INTRESOURCE checks; a string name or
    // null gives -1.
    if (!name || !IS_INTRESOURCE(name)) return -1;
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
}
