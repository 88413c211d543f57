// Reads a rendered help document back as text with its attributes written
// in: a paragraph starts with "|c|" or "|r|" when centred or right-aligned,
// and a run of attributed characters is "{b i u s14 c2:text}".
#pragma once

#include "help/markup.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <string>

inline QString describeCharFormat(const QTextCharFormat &f)
{
    QStringList attrs;
    if (f.fontWeight() >= QFont::Bold)
        attrs << QStringLiteral("b");
    if (f.fontItalic())
        attrs << QStringLiteral("i");
    if (f.fontUnderline())
        attrs << QStringLiteral("u");
    if (f.fontPointSize() > 0)
        attrs << QStringLiteral("s%1").arg(f.fontPointSize());
    if (f.hasProperty(QTextFormat::ForegroundBrush)) {
        int n = 0;
        while (n < 8 && helpColour(n) != f.foreground().color())
            ++n;
        attrs << (n < 8 ? QStringLiteral("c%1").arg(n) : f.foreground().color().name());
    }
    return attrs.join(QLatin1Char(' '));
}

inline std::string describeHelpDocument(const QTextDocument &doc)
{
    QStringList lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QString line;
        const Qt::Alignment a = block.blockFormat().alignment();
        if (a & Qt::AlignHCenter)
            line += QStringLiteral("|c|");
        else if (a & Qt::AlignRight)
            line += QStringLiteral("|r|");
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString attrs = describeCharFormat(fragment.charFormat());
            line += attrs.isEmpty() ? fragment.text() : QLatin1Char('{') + attrs + QLatin1Char(':') + fragment.text() + QLatin1Char('}');
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n')).toStdString();
}
