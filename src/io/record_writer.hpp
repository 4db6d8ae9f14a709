// The record writer's own parts, behind ReportFile::writeRecord and
// appendRecords: the memo of recent Fw.d fields, and the interpreter that
// writes the records of one write into a buffer with room for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "cellan/bit_cast.hpp"
#include "cellan/format.hpp"

namespace cellan {

// The Fw.d fields written lately, each under the value, w and d it was
// made from. A report repeats a few numbers under the same elements many
// times (the d and theta of every reflection of an equal-d group, the
// lengths, angles and matrix entries of the matrix blocks); a field found
// here is copied instead of being rounded and converted again. The key is
// the value's bit pattern with w and d, so a copy is always the field the
// conversion would write.
class FieldMemo {
 public:
  static constexpr int kWidest = 16;  // wider fields are not kept

  // What a field is kept under: the value's bits, w and d. No key is 0,
  // the key of an empty entry, for the w of an Fw.d is at least 1.
  static std::uint64_t key(float value, int width, int decimals) {
    return cellan::bit_cast<std::uint32_t>(value) | static_cast<std::uint64_t>(width) << 32 |
           static_cast<std::uint64_t>(decimals) << 48;
  }

  // The field kept under `key`, and the blanks after it up to kWidest, or
  // nullptr.
  const char* find(std::uint64_t key) const {
    const Entry* set = &entries_[setOf(key)];
    if (set[0].key == key) [[likely]]
      return set[0].text;
    if (set[1].key == key) return set[1].text;
    return nullptr;
  }

  // Keeps the `width` bytes at `field`, and blanks after them up to
  // kWidest, under `key`, in place of the less recently kept of the two in
  // its set.
  void keep(std::uint64_t key, const char* field, int width) {
    Entry* set = &entries_[setOf(key)];
    set[1] = set[0];
    set[0].key = key;
    std::memset(set[0].text, ' ', kWidest);
    std::memcpy(set[0].text, field, static_cast<std::size_t>(width));
  }

 private:
  // Aligned to 32 bytes, so that a set of two is found by one shift.
  struct alignas(32) Entry {
    std::uint64_t key = 0;
    char text[kWidest];
  };
  static constexpr int kSets = 64;  // of two entries each
  static std::size_t setOf(std::uint64_t key) {
    return 2 * static_cast<std::size_t>((key * 0x9e3779b97f4a7c15u) >> 58);
  }
  std::array<Entry, 2 * kSets> entries_{};
};

// The bytes past the room of its passes that putRecords may fill and
// leave: blanks go in sixty-four bytes at a time at the start of a pass,
// sixteen at a time after that, and kept fields are copied sixteen bytes
// at a time.
constexpr std::size_t kRecordOverrun = 64;
static_assert(kRecordOverrun >= FieldMemo::kWidest);

// The bytes that putRecords may touch for this write: the most its passes
// can hold (their passRoom, and the characters of items under a bare A),
// and kRecordOverrun.
inline std::size_t recordsRoom(const RecordFormat& format, std::initializer_list<OutputItem> items) {
  const std::size_t data = static_cast<std::size_t>(format.dataElementCount());
  std::size_t room = format.passRoom() + kRecordOverrun;
  // Items left over after the last data element start the list again: one
  // more pass for each `data` of them after the first `data`.
  if (items.size() > data && data > 0) room += (items.size() - 1) / data * format.passRoom();
  if (format.bareCharactersRepeat() > 0)
    for (const OutputItem& item : items)
      if (item.kind() == OutputItem::Kind::Characters)
        room += static_cast<std::size_t>(format.bareCharactersRepeat()) * item.chars().size();
  return room;
}

// Writes the records of one write at `out`, each ended by CR LF, and returns
// the end of the last; `out` has recordsRoom(format, items) bytes. Fw.d
// fields are looked up in, and kept in, `memo` when there is one.
char* putRecords(char* out, const RecordFormat& format, std::initializer_list<OutputItem> items,
                 FieldMemo* memo = nullptr);

}  // namespace cellan
