// The bracket markup of the help topics: [b] [i] [u] [size=NN] [color=N]
// [c] [r] and their closing tags, turned into character and paragraph
// attributes of a QTextDocument.
#pragma once

#include <QColor>
#include <QString>
#include <QVector>

#include <vector>

class QTextDocument;

// One colour of the help colour table, 0 to 7.
QColor helpColour(int number);

// The attributes one character ends up with; size 0 and colour -1 mean
// "as the viewer's font".
struct HelpCharStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int size = 0;
    int colour = -1;
    bool operator==(const HelpCharStyle &o) const
    {
        return bold == o.bold && italic == o.italic && underline == o.underline && size == o.size &&
               colour == o.colour;
    }
    bool operator!=(const HelpCharStyle &o) const { return !(*this == o); }
};

enum class HelpAlign { Left, Centre, Right };

// A tagged text with its tags taken out.
struct HelpMarkup {
    QString text;                     // the text without the paired tags
    std::vector<HelpCharStyle> styles; // one per character of text
    QVector<HelpAlign> paragraphs;    // one per line of text
};

// Removes the tags and applies them kind after kind (b, i, u, size, color,
// c, r), pairing each opening tag with the first closing tag of its kind
// after it that no earlier opening took. An opening tag without its closing tag applies to
// the end of the text; a closing tag without an opening one, a size tag
// without two digits, a colour tag without a digit 0 to 7 stay as text.
HelpMarkup parseHelpMarkup(const QString &tagged);

// Renders the tags of the text now in `document` in place: the text is
// replaced by its untagged form in the document's default font, and the
// attributes are applied inside one edit block.
void RenderHelpMarkup(QTextDocument &document);
