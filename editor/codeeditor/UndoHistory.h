#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "editor/codeeditor/TextDocument.h"

namespace lumeditor::codeeditor {

// Cursor and selection anchor; the selection is the text between them.
struct TextSelection {
    TextPosition anchor;
    TextPosition cursor;

    bool operator==(const TextSelection&) const = default;
};

// What kind of edit a record holds; typing and deleting merge with the edit before them.
enum class EditKind { other, typing, deleteBackward, deleteForward };

// One edit: `removed` was replaced by `inserted` at `start`, with the selection before and after.
struct EditRecord {
    TextPosition start;
    std::string removed;
    std::string inserted;
    TextSelection before;
    TextSelection after;
    EditKind kind = EditKind::other;
};

// The code editor's undo and redo history. Records are kept until the cap drops the oldest;
// nothing but a new edit after undo (which drops the redo part) empties it, so it lives as
// long as the editor, through losing and regaining focus.
class UndoHistory {
public:
    // Oldest records are dropped beyond this many.
    static constexpr std::size_t maxRecords = 1000;
    // A run of typing or deleting becomes one record of at most this many characters, so one
    // undo never takes back a whole page of typing.
    static constexpr std::size_t maxMergedCharacters = 32;

    // Adds the record, or merges it into the newest one when both are typing (or both
    // deleting) at adjacent places and no break was asked for since.
    void push(EditRecord record);
    // The next edit starts a record of its own (focus lost, cursor moved, undo).
    void breakMerge() { mergeOpen = false; }

    bool canUndo() const { return position > 0; }
    bool canRedo() const { return position < records.size(); }
    // The record to take back or to do again, moving through the history.
    const EditRecord& undo();
    const EditRecord& redo();

    std::size_t undoCount() const { return position; }
    std::size_t redoCount() const { return records.size() - position; }

private:
    bool merge(const EditRecord& record);

    std::vector<EditRecord> records;
    std::size_t position = 0;
    bool mergeOpen = false;
};

}
