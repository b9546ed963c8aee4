#pragma once

// Inside the storage only. Writing a record goes through an undo file beside the book (its
// path + ".undo"): what the book held there, synced before the book is touched and deleted
// once the record is synced. A write that fails puts the book back at once; where even that
// fails, the undo file stays and the next opening of the book applies it. So a failed write
// leaves the book as it was, also when every call from some point on fails.

#include "model/openfile.h"
#include "model/records.h"

#include <cstdint>
#include <span>
#include <string>

namespace phonebook::detail {

std::string UndoPathFor(const std::string &bookPath);

/// Applies and deletes the undo file that a failed write left. No undo file, or one that a
/// write in progress elsewhere holds locked, leaves the book alone. Fails when the undo file
/// is there but cannot be applied: the book may then hold a write that was not confirmed.
Result<void> RecoverBook(FileApi &files, const std::string &bookPath);

/// Writes bytes at offset of an open book: one record over an existing record, or whole
/// records at the end (the end being its whole records), as one write.
Result<void> GuardedWrite(const OpenFile &book, const std::string &bookPath, std::int64_t offset,
                          std::span<const std::uint8_t> bytes);

} // namespace phonebook::detail
