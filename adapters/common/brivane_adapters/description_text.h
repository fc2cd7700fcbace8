// Text for the files that describe an adapter to editors (MLT's metadata,
// Kdenlive's effects, Shotcut's panels), written from what the library
// declares.
#pragma once

#include <string>

namespace brivane_adapters {

// A number as the descriptions show it: up to ten significant digits, no
// trailing zeros ("%.10g").
std::string ShownNumber(double value);

// A number in a parameter's explanation, which a person reads: up to six
// significant digits ("%.6g").
std::string ExplainedNumber(double value);

// TEXT between two QUOTE characters, a backslash before each QUOTE and
// backslash inside: a string in YAML's double quotes or QML's single quotes.
std::string QuotedText(const std::string& text, char quote);

// TEXT with &, <, > and " as XML entities: safe in an element or an
// attribute in double quotes.
std::string XmlText(const std::string& text);

}  // namespace brivane_adapters
