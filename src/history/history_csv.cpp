/*
 * Builds CSV records and search addresses as plain strings without shared state, quoting or
 * percent-encoding the text on its way in.
 */
#include "history/history_csv.h"

namespace orvanta::history {

std::string CsvField(std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
  std::string quoted = "\"";
  for (const char c : field) {
    // A quote inside is written twice, so say "hi" becomes "say ""hi""" with the outer pair.
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string CsvRecord(const std::vector<std::string>& fields) {
  std::string record;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) record += ',';
    record += CsvField(fields[i]);
  }
  record += "\r\n";
  return record;
}

namespace {

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would index outside kHex without
    // this cast.
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                            byte == '~';
    if (unreserved) {
      encoded += c;
    } else {
      encoded += '%';
      // High half first: the byte 0xC3 gives digits 12 and 3, so %C3.
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

}  // namespace

std::string SearchAddress(std::string_view pattern, std::string_view title) {
  const std::string encoded = PercentEncode(title);
  std::string address;
  bool replaced = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      address += encoded;
      replaced = true;
      // Steps over the s as well; any other percent sign is copied as it stands.
      ++i;
    } else {
      address += pattern[i];
    }
  }
  if (!replaced) address += encoded;
  return address;
}

}  // namespace orvanta::history
