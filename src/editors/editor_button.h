#pragma once
// The small button inside the right end of a date or currency edit.
#include <QLineEdit>
#include <QToolButton>

namespace qb::editors {

enum class EditorGlyph { Calendar, Calculator };

// Creates the button as a child of the edit, keeps it at the edit's right end
// (call placeEditorButton from the edit's resizeEvent) and leaves it out of the
// focus chain so that clicking it keeps the focus in the edit.
QToolButton *makeEditorButton(QLineEdit *edit, EditorGlyph glyph, const QString &hint);
void placeEditorButton(QLineEdit *edit, QToolButton *button);

} // namespace qb::editors
