#include "format_elements.hpp"

#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <stdexcept>

namespace cellan::detail {
namespace {

int readNumber(std::string_view s, size_t& i) {
  int n = 0;
  bool any = false;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
    n = n * 10 + (s[i] - '0');
    ++i;
    any = true;
  }
  return any ? n : -1;
}

[[noreturn]] void malformed(std::string_view format, const char* why) {
  throw std::logic_error("malformed format " + std::string(format) + ": " + why);
}

std::vector<FormatElement> parse(std::string_view format) {
  std::vector<FormatElement> elements;
  if (format.size() < 2 || format.front() != '(' || format.back() != ')') malformed(format, "no parentheses");
  const std::string_view body = format.substr(1, format.size() - 2);
  size_t i = 0;
  while (i < body.size()) {
    if (body[i] == ',' || body[i] == ' ') {
      ++i;
      continue;
    }
    if (body[i] == '\'') {
      // A doubled apostrophe inside a literal stands for one apostrophe.
      FormatElement e;
      e.kind = FormatElement::Kind::Literal;
      ++i;
      for (;;) {
        if (i >= body.size()) malformed(format, "unterminated literal");
        if (body[i] == '\'') {
          if (i + 1 < body.size() && body[i + 1] == '\'') {
            e.text += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        e.text += body[i++];
      }
      elements.push_back(std::move(e));
      continue;
    }
    if (body[i] == '/') {
      FormatElement e;
      e.kind = FormatElement::Kind::NewRecord;
      elements.push_back(std::move(e));
      ++i;
      continue;
    }
    const size_t start = i;
    const int count = readNumber(body, i);
    if (i >= body.size()) malformed(format, "element without a letter");
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(body[i++])));
    FormatElement e;
    switch (letter) {
      case 'X':
        if (count < 0) malformed(format, "X without a count");
        e.kind = FormatElement::Kind::Skip;
        e.width = count;
        break;
      case 'I':
        e.kind = FormatElement::Kind::Integer;
        e.width = readNumber(body, i);
        if (count >= 0 || e.width <= 0) malformed(format, "bad I element");
        break;
      case 'F':
        e.kind = FormatElement::Kind::Real;
        e.width = readNumber(body, i);
        if (count >= 0 || e.width <= 0 || i >= body.size() || body[i] != '.') malformed(format, "bad F element");
        ++i;
        e.decimals = readNumber(body, i);
        if (e.decimals < 0 || e.decimals > 64) malformed(format, "bad F element");
        break;
      case 'A': {
        e.kind = FormatElement::Kind::Characters;
        e.repeat = count < 0 ? 1 : count;
        const int w = readNumber(body, i);
        e.width = w < 0 ? 0 : w;
        break;
      }
      default:
        malformed(format, "unknown element");
    }
    e.text = std::string(body.substr(start, i - start));
    elements.push_back(std::move(e));
  }
  return elements;
}

}  // namespace

const std::vector<FormatElement>& parseFormat(std::string_view format) {
  // The program uses a few dozen distinct formats, nearly all string
  // literals: each is parsed once, and found again by its address first.
  struct Recent {
    const char* data = nullptr;
    size_t size = 0;
    const std::vector<FormatElement>* elements = nullptr;
  };
  static std::map<std::string, std::vector<FormatElement>, std::less<>> cache;
  static std::array<Recent, 64> recent{};
  Recent& slot = recent[(reinterpret_cast<std::uintptr_t>(format.data()) >> 3) % recent.size()];
  if (slot.data == format.data() && slot.size == format.size() &&
      std::string_view(slot.data, slot.size) == format)
    return *slot.elements;
  auto it = cache.find(format);
  if (it == cache.end()) it = cache.emplace(std::string(format), parse(format)).first;
  slot = {format.data(), format.size(), &it->second};
  return it->second;
}

}  // namespace cellan::detail
