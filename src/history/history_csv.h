#pragma once
// CSV as RFC 4180 writes it: fields separated by commas, lines ended by CRLF, a field quoted
// when it holds a comma, a quote, CR or LF, quotes inside doubled. Texts stay UTF-8.
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::history {

std::string CsvField(std::string_view field);
// One record with its CRLF.
std::string CsvRecord(const std::vector<std::string>& fields);

// The address of a web search for `title`: `pattern` with each "%s" replaced by the title,
// percent-encoded (UTF-8 bytes, unreserved characters kept). Without "%s" the title is
// appended.
std::string SearchAddress(std::string_view pattern, std::string_view title);

}  // namespace orvanta::history
