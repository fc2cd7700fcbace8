#include "commands/info_command.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iomanip>
#include <optional>
#include <ostream>
#include <sstream>
#include <vector>

#include "platform/cli_error.h"
#include "brivane_host/property_list.h"
#include "brivane_host/registration.h"
#include "platform/printable_text.h"
#include "effect/plugin_failure.h"

namespace brivane_cli {
namespace {

std::string Hex(uint32_t value) {
  std::ostringstream text;
  text << "0x" << std::hex << std::setw(8) << std::setfill('0') << value;
  return text.str();
}

std::string Real(int32_t raw) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, raw / 65536.0);
  return std::string(buffer, result.ptr);
}

// Rows of cells printed in columns as wide as their widest cell.
using Table = std::vector<std::vector<std::string>>;

void PrintTable(const Table& table, std::ostream& out) {
  // The cells quote what the plug-in and its file say, which may be any bytes.
  Table rows = table;
  for (auto& row : rows)
    for (std::string& cell : row) cell = PrintableText(cell);
  std::vector<size_t> widths;
  for (const auto& row : rows)
    for (size_t c = 0; c < row.size(); ++c) {
      if (widths.size() <= c) widths.push_back(0);
      widths[c] = std::max(widths[c], row[c].size());
    }
  for (const auto& row : rows) {
    std::string line = " ";
    for (size_t c = 0; c < row.size(); ++c) {
      line += " " + row[c];
      if (c + 1 < row.size()) line.append(widths[c] - row[c].size() + 1, ' ');
    }
    out << line << "\n";
  }
}

const char* StageName(uint32_t stage) {
  switch (stage) {
    case 0: return "development";
    case 1: return "alpha";
    case 2: return "beta";
    default: return "release";
  }
}

// The meanings of the capability bits a host reads from global setup.
const char* CapabilityMeaning(uint32_t bit) {
  switch (bit) {
    case 0x2: return "reads parameter values at times other than the one rendered";
    case 0x4: return "output changes with time even when no parameter changes";
    case 0x200000: return "obsolete effect";
    case 0x2000000: return "renders 16 bits per channel as well as 8";
    case 0x100: return "asks the host to show its message";
    default: return "(not known to this host)";
  }
}

// Registration facts as text, one value per fact; empty when not carried.
struct Facts {
  std::string displayName, matchName, category, entryPoint, kind, versionPair, further, supportUrl;
  std::string versionWord, capabilityFlags;
};

uint32_t LittleEndian(const std::vector<uint8_t>& data, size_t at, size_t bytes) {
  uint32_t value = 0;
  for (size_t i = 0; i < bytes && at + i < data.size(); ++i) value |= uint32_t{data[at + i]} << (8 * i);
  return value;
}

std::string LengthPrefixed(const std::vector<uint8_t>& data) {
  if (data.empty()) return {};
  const size_t length = std::min<size_t>(data[0], data.size() - 1);
  return std::string(data.begin() + 1, data.begin() + 1 + static_cast<std::ptrdiff_t>(length));
}

std::string NulTerminated(const std::vector<uint8_t>& data) {
  std::string text(data.begin(), data.end());
  return text.substr(0, text.find('\0'));
}

Facts FromRegistration(const brivane_host::Registration& r) {
  Facts facts;
  facts.displayName = r.displayName;
  facts.matchName = r.matchName;
  facts.category = r.categoryKey;
  facts.entryPoint = r.entryPointName;
  facts.kind = brivane_host::FourCC(static_cast<uint32_t>(r.kind));
  facts.versionPair = std::to_string(r.versionMajor) + " " + std::to_string(r.versionMinor);
  facts.further = std::to_string(r.reserved);
  facts.supportUrl = r.supportUrl;
  return facts;
}

Facts FromPropertyList(const std::vector<brivane_host::Property>& properties) {
  auto find = [&](const char* key) { return brivane_host::FindProperty(properties, brivane_host::FourCCCode(key)); };
  Facts facts;
  if (auto* p = find("name")) facts.displayName = LengthPrefixed(p->data);
  if (auto* p = find("eMNA")) facts.matchName = LengthPrefixed(p->data);
  if (auto* p = find("catg")) facts.category = LengthPrefixed(p->data);
  if (auto* p = find("8664")) facts.entryPoint = NulTerminated(p->data);
  if (auto* p = find("kind")) facts.kind = brivane_host::FourCC(LittleEndian(p->data, 0, 4));
  if (auto* p = find("eSVR"))
    facts.versionPair = std::to_string(LittleEndian(p->data, 0, 2)) + " " + std::to_string(LittleEndian(p->data, 2, 2));
  if (auto* p = find("eURL")) facts.supportUrl = LengthPrefixed(p->data);
  if (auto* p = find("eVER")) facts.versionWord = Hex(LittleEndian(p->data, 0, 4));
  if (auto* p = find("eGLO")) facts.capabilityFlags = Hex(LittleEndian(p->data, 0, 4));
  return facts;
}

void PrintAbout(brivane_host::Host& host, std::ostream& out) {
  const int32_t code = host.About();
  if (code != 0) throw CliError(PluginFailure("to give its about text", code, host.output()));
  std::string text(host.output().message, strnlen(host.output().message, sizeof host.output().message));
  out << "About\n  ";
  // Lines end in '\r' in the about text; anything else it holds is shown.
  for (size_t start = 0, end; start <= text.size(); start = end + 1) {
    end = std::min(text.find('\r', start), text.size());
    out << (start > 0 ? "\n  " : "") << PrintableText(std::string_view(text).substr(start, end - start));
  }
  out << "\n\n";
}

void PrintVersionAndFlags(const GlobalSetupAnswer& setup, std::ostream& out) {
  const uint32_t v = setup.version;
  out << "Version word " << Hex(v) << ": version " << (v >> 19) << "." << ((v >> 15) & 0xF) << "."
      << ((v >> 11) & 0xF) << ", stage " << ((v >> 9) & 0x3) << " (" << StageName((v >> 9) & 0x3) << "), build "
      << (v & 0x1FF) << "\n";
  const uint32_t flags = static_cast<uint32_t>(setup.outFlags);
  out << "Capability flags " << Hex(flags) << ":\n";
  for (int bit = 0; bit < 32; ++bit) {
    const uint32_t value = uint32_t{1} << bit;
    if (flags & value) out << "  bit " << std::setw(2) << std::setfill(' ') << bit << "  " << CapabilityMeaning(value) << "\n";
  }
  out << "\n";
}

void PrintSliders(const std::vector<ParamRecord>& declared, std::ostream& out) {
  out << "Sliders\n";
  Table table{{"#", "name", "valid range", "slider range", "default", "precision"}};
  for (size_t i = 0; i < declared.size(); ++i) {
    const ParamRecord& record = declared[i];
    const ParamSlider& s = record.u.slider;
    table.push_back({std::to_string(i + 1), std::string(record.paramName, strnlen(record.paramName, sizeof record.paramName)),
                     Real(s.validMin) + " to " + Real(s.validMax), Real(s.sliderMin) + " to " + Real(s.sliderMax),
                     Real(s.defaultValue), std::to_string(s.precision)});
  }
  PrintTable(table, out);
  out << "\n";
}

// True when every fact agrees.
bool PrintRegistration(brivane_host::Host& host, const GlobalSetupAnswer& setup, std::ostream& out) {
  const brivane_host::RegistrationResult registration = brivane_host::QueryRegistration(host.library());
  const Facts exported = FromRegistration(registration.last);
  std::optional<Facts> listed;
  std::string listError;
  try {
    listed = FromPropertyList(
        brivane_host::ParsePropertyList(brivane_host::ReadPropertyListFromFile(host.library().path())));
  } catch (const brivane_host::HostError& error) {
    listError = error.what();
  }

  out << "Registration  (PluginDataEntryFunction2, called " << registration.callbackCalls << " time(s), returned "
      << registration.code << "; property list of " << PrintableText(host.library().path()) << ")\n";
  std::vector<std::string> disagreements;
  Table table{{"", "registration export", "property list"}};
  auto row = [&](const char* fact, const std::string& fromExport, const std::string& fromList, bool compare) {
    table.push_back({fact, fromExport.empty() ? "-" : fromExport,
                     listed ? (fromList.empty() ? "-" : fromList) : "(unreadable)"});
    if (compare && listed && fromExport != fromList) disagreements.push_back(fact);
  };
  const Facts none;
  const Facts& list = listed ? *listed : none;
  row("display name", exported.displayName, list.displayName, true);
  row("match name", exported.matchName, list.matchName, true);
  row("category", exported.category, list.category, true);
  row("entry point", exported.entryPoint, list.entryPoint, true);
  row("kind", exported.kind, list.kind, true);
  row("version pair", exported.versionPair, list.versionPair, true);
  row("further number", exported.further, "", false);
  row("support address", exported.supportUrl, list.supportUrl, true);
  row("version word", "", list.versionWord, false);
  row("capability flags", "", list.capabilityFlags, false);
  PrintTable(table, out);

  if (!listed) {
    out << "The property list could not be read: " << PrintableText(listError) << "\n";
    return false;
  }
  if (registration.callbackCalls != 1) disagreements.push_back("number of registration calls");
  if (list.versionWord != Hex(setup.version)) disagreements.push_back("version word (global setup says " + Hex(setup.version) + ")");
  if (list.capabilityFlags != Hex(static_cast<uint32_t>(setup.outFlags)))
    disagreements.push_back("capability flags (global setup says " + Hex(static_cast<uint32_t>(setup.outFlags)) + ")");
  if (disagreements.empty()) {
    out << "The registration export and the property list agree (and the property list's version word and flags "
           "match global setup).\n";
    return true;
  }
  {
    out << "The registration export and the property list DISAGREE on:";
    for (size_t i = 0; i < disagreements.size(); ++i) out << (i ? ", " : " ") << disagreements[i];
    out << "\n";
  }
  return false;
}

}  // namespace

int RunInfoCommand(brivane_host::Host& host, const GlobalSetupAnswer& setup, std::ostream& out) {
  PrintAbout(host, out);
  PrintVersionAndFlags(setup, out);
  PrintSliders(host.declaredParams(), out);
  const bool agree = PrintRegistration(host, setup, out);
  if (!out.flush()) throw CliError("cannot write to standard output");
  return agree ? kExitOk : kExitFailure;
}

}  // namespace brivane_cli
