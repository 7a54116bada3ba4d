/*
 * Holds the edits in order with a position among them: records before it can be undone, those from
 * it on redone. push() first tries to fold an edit into the newest record, and otherwise drops the
 * redo part and appends. undo() and redo() only move the position and hand out the record;
 * changing the text is the caller's part.
 */
#include "editor/codeeditor/UndoHistory.h"

#include "editor/codeeditor/Utf8.h"

namespace lumeditor::codeeditor {

bool UndoHistory::merge(const EditRecord& record) {
    if (!mergeOpen || position == 0 || position != records.size() || record.kind == EditKind::other) {
        return false;
    }
    EditRecord& newest = records.back();
    if (newest.kind != record.kind) {
        return false;
    }
    switch (record.kind) {
    case EditKind::typing:
        if (!newest.removed.empty() || !record.removed.empty() ||
            utf8::codePointCount(newest.inserted) + utf8::codePointCount(record.inserted) > maxMergedCharacters ||
            TextDocument::positionAfter(newest.start, newest.inserted) != record.start) {
            return false;
        }
        newest.inserted += record.inserted;
        break;
    case EditKind::deleteBackward:
        // Backspacing goes leftwards: after "c" went at {0,2}, removing "b" at {0,1} ends where
        // the newest starts, giving "bc" at {0,1}.
        if (utf8::codePointCount(newest.removed) + utf8::codePointCount(record.removed) > maxMergedCharacters ||
            TextDocument::positionAfter(record.start, record.removed) != newest.start) {
            return false;
        }
        newest.removed = record.removed + newest.removed;
        newest.start = record.start;
        break;
    case EditKind::deleteForward:
        if (utf8::codePointCount(newest.removed) + utf8::codePointCount(record.removed) > maxMergedCharacters ||
            record.start != newest.start) {
            return false;
        }
        newest.removed += record.removed;
        break;
    case EditKind::other:
        return false;
    }
    // `before` stays as it was, so undoing returns to the selection from before the whole run.
    newest.after = record.after;
    return true;
}

void UndoHistory::push(EditRecord record) {
    if (merge(record)) {
        return;
    }
    records.resize(position);
    records.push_back(std::move(record));
    if (records.size() > maxRecords) {
        records.erase(records.begin());
    }
    position = records.size();
    mergeOpen = records.back().kind != EditKind::other;
}

// Requires canUndo(), as redo() requires canRedo(); the position is not checked here.
const EditRecord& UndoHistory::undo() {
    mergeOpen = false;
    return records[--position];
}

const EditRecord& UndoHistory::redo() {
    mergeOpen = false;
    return records[position++];
}

}
