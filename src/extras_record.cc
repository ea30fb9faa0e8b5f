#include "extras_record.h"

#include <new>

#include "binding_heap.h"
#include "errors.h"

struct ExtrasArena::Block {
  Block* previous;
  // The block's bytes follow, aligned as the header is.
};

void ReleaseArena(ExtrasArena* arena) {
  ExtrasArena::Block* block = arena->newest;
  while (block != nullptr) {
    ExtrasArena::Block* previous = block->previous;
    BindingFree(block);
    block = previous;
  }
  *arena = ExtrasArena{};
}

namespace {

// Room for the settings of a call with a few dozen short texts; a larger
// call chains further blocks.
constexpr size_t kBlockBytes = 2048;
constexpr size_t kAlignment = alignof(ExtrasArena::Block);
static_assert(kAlignment >= alignof(DialogChoice) &&
                  kAlignment >= alignof(DialogChoiceItem) &&
                  kAlignment >= alignof(uint32_t),
              "the arena's alignment suits every entry carved from it");

void ReleaseExtras(ExtrasRecord* record) {
  ReleaseExtrasParts(record);
  BindingFree(record);
}

}  // namespace

void* ArenaTake(Napi::Env env, ExtrasArena* arena, size_t size) {
  size = (size + kAlignment - 1) / kAlignment * kAlignment;
  if (size > arena->room) {
    size_t bytes = size > kBlockBytes ? size : kBlockBytes;
    void* made = BindingAlloc(sizeof(ExtrasArena::Block) + bytes);
    if (made == nullptr) {
      RaiseOutOfMemory(env);
      return nullptr;
    }
    ExtrasArena::Block* block = new (made) ExtrasArena::Block{arena->newest};
    arena->newest = block;
    arena->free = reinterpret_cast<char*>(block + 1);
    arena->room = bytes;
  }
  void* taken = arena->free;
  arena->free += size;
  arena->room -= size;
  return taken;
}

const char* ArenaCopyString(Napi::Env env, ExtrasArena* arena,
                            napi_value value) {
  // Straight into the room left, without measuring first, when the copy
  // ends more than a character's 4 bytes short of the room: then it is the
  // whole text. Else measured, and copied where it fits.
  size_t copied = 0;
  if (arena->room != 0 &&
      napi_get_value_string_utf8(env, value, arena->free, arena->room,
                                 &copied) == napi_ok &&
      copied + 4 < arena->room) {
    return static_cast<char*>(ArenaTake(env, arena, copied + 1));
  }
  size_t length = 0;
  bool readable = !RaiseIfFailed(
      env, napi_get_value_string_utf8(env, value, nullptr, 0, &length));
  if (!readable) length = 0;
  char* text = static_cast<char*>(ArenaTake(env, arena, length + 1));
  if (text == nullptr) return nullptr;
  copied = 0;
  if (readable) {
    RaiseIfFailed(
        env, napi_get_value_string_utf8(env, value, text, length + 1, &copied));
  }
  // A string holding U+0000 is thus cut there for every reader of the text.
  text[copied] = '\0';
  return text;
}

ExtrasRecord EmptyExtras() {
  ExtrasRecord parts{};
  parts.extras.filterIndex = PKR_NO_FILTER_INDEX;
  parts.details.filterIndex = PKR_NO_FILTER_INDEX;
  return parts;
}

void ReleaseExtrasParts(ExtrasRecord* parts) {
  ReleaseArena(&parts->arena);
  *parts = EmptyExtras();
}

OptionsHandle<ExtrasRecord> KeepExtras(ExtrasRecord* parts) {
  void* block = BindingAlloc(sizeof(ExtrasRecord));
  if (block == nullptr) {
    ReleaseExtrasParts(parts);
    return {};
  }
  ExtrasRecord* record = new (block) ExtrasRecord(*parts);
  *parts = EmptyExtras();
  return OptionsHandle<ExtrasRecord>(record, ReleaseExtras);
}
