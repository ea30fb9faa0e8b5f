// The simulated Shell's items (sim_items.cpp), as the dialogs hand them out.
#ifndef TESSALY_SIM_ITEMS_H_
#define TESSALY_SIM_ITEMS_H_

#include <string>
#include <vector>

#include "sim_state.h"
#include "sim_windows.h"

namespace sim {
namespace detail {

// An item of the file system, or a virtual one whose path starts with "::".
class Item final : public IShellItem, public SimObject {
 public:
  explicit Item(std::string path);

  const std::string& path() const { return path_; }

  HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDisplayName(SIGDN sigdnName, LPWSTR* ppszName) override;

 private:
  std::string path_;
};

// A new item for `path`, with one reference, the caller's.
IShellItem* NewItem(std::string path);
// A new array of items for `paths`, in that order, with one reference.
IShellItemArray* NewItemArray(std::vector<std::string> paths);

}  // namespace detail
}  // namespace sim

#endif  // TESSALY_SIM_ITEMS_H_
