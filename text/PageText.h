#pragma once
// Escaping and piece filling for composed HTML: one function per place a value can land.
// Plain text functions without state, safe on any thread (the content server uses them too).

#include <QString>
#include <initializer_list>

// A value in element text: & < > " ' become character references.
QString EscapeHtmlText(const QString& AValue);
// A value in an attribute value (quoted with " or '): the same five characters.
QString EscapeHtmlAttr(const QString& AValue);
// A value inside a single-quoted JavaScript string in an attribute (onclick): first a
// backslash before \ and ', line breaks as \n and \r; then escaped as an attribute value.
QString EscapeJsStringAttr(const QString& AValue);

// Fills the %s markers of APiece in order with AValues (already escaped by the caller).
// Values are never scanned for markers; a marker without a value is left empty.
QString FormatPiece(const QString& APiece, std::initializer_list<QString> AValues);
// A script-link piece with one value three times: title attribute, script argument, link text.
QString ScriptLink3(const QString& APiece, const QString& AValue);
