#pragma once
// Plain-text readings of the stored entry HTML that the vocabulary book needs: the reading
// (pinyin with tone marks) and the first sense of a character, word or idiom, and the
// "加入生词本" link of word and idiom pages. Pure functions, safe on any thread (the content
// server uses them too).

#include <QString>

// Kinds of entries, as the vocabulary book stores them.
inline constexpr int kEntryZi = 1;
inline constexpr int kEntryCi = 2;
inline constexpr int kEntryChengyu = 3;

// Element text of an HTML fragment: <br> a line break, other tags dropped, the usual character
// references decoded, runs of white space made one space, each line trimmed.
QString HtmlToPlainText(const QString& AHtml);

// The reading of a word's basic explanation ("<p>yín háng</p><p>bank</p>") or of an idiom's
// explanation ("<h2><b>守株待兔</b> shǒu zhū dài tù</h2>..."); empty when it has none.
QString EntryReading(int AKind, const QString& AHtml);

// The first sense, as plain text, of a character's basic explanation (its first English
// sense), a word's basic explanation (the paragraph after the reading) or an idiom's
// explanation (the paragraph after the heading); empty when there is none.
QString EntryFirstSense(int AKind, const QString& AHtml);

// The link that adds a word (kind 2) or an idiom (kind 3) to the vocabulary book through
// window.external.DoAddShengci; every value escaped for the script string in the attribute.
QString AddShengciLink(const QString& AID, const QString& ATitle, const QString& APinyin, int AKind);

// The empty link that the dictionary build puts at the top of a word's detailed explanation
// and of an idiom's explanation, for the pages to fill.
inline constexpr char16_t kShengciLinkSlot[] = u"<a class=\"bwladd\"></a>";

// A stored word or idiom explanation made ready for a page: its link slot becomes the
// AddShengciLink of the entry, with the reading its heading shows. Without a slot the
// explanation stays as it is.
QString FillShengciLink(const QString& AHtml, const QString& AID, const QString& ATitle, int AKind);
