// The Windows DLL driven the way a Windows host drives it: loaded by
// LoadLibrary, its exports found by GetProcAddress, its property list read
// from the file's resource. Runs under Wine; the DLL sits beside this program.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hostsim/host.h"

namespace {

// Loads brivane.dll through the host simulator and checks its exports, its answers to setup and
// registration, its property resource, a short render, and the refusal of bad files. A test builds
// a PluginLibrary from a path, and a Host on top of it where commands are to be sent; answers are
// read from the host's output record. Bad files go as RefusalCase values through ExpectRefusal,
// which wants a HostError, and ScratchFolder holds the copied, cut and damaged DLLs. The constants
// are the expected values that the tests share.
constexpr uint32_t kVersionWord = 0x110600;
constexpr int32_t kCapabilityFlags = 0x2200006;
constexpr uint32_t kVendor8BIM = 0x3842494D;

// Asks for the running program's own path (a null module means the .exe) and keeps it through its
// last separator, so callers append a bare file name. With no separator, npos + 1 wraps to 0 and
// the folder is empty.
std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

std::string PluginPath() { return ProgramFolder() + "brivane.dll"; }

// The system folder comes back without a backslash at its end, so one is added here. The returned
// length leaves out the terminating zero.
std::string SystemDll(const char* name) {
  char folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
  return std::string(folder, length) + "\\" + name;
}

// A scratch folder of this test's own, removed with everything in it.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::wstring& name) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends its answer with a backslash, so the name follows directly. The process id
    // keeps two runs at the same time out of each other's folder.
    path_ = std::wstring(temp) + name + L"-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~ScratchFolder() {
    // RemoveDirectoryW takes only an empty folder, so the files go first. Windows will not delete
    // a DLL that is still mapped: declare the folder before any library loaded from it, so that
    // the library is destroyed first.
    for (const std::wstring& file : files_) DeleteFileW(file.c_str());
    RemoveDirectoryW(path_.c_str());
  }
  // Copies a file in under `name`; returns its UTF-8 path.
  std::string Copy(const std::string& from, const std::wstring& name) {
    const std::wstring to = path_ + L"\\" + name;
    // FALSE lets the copy replace a file already there under that name.
    EXPECT_TRUE(CopyFileW(Wide(from).c_str(), to.c_str(), FALSE)) << "copy " << from;
    files_.push_back(to);
    return Utf8(to);
  }
  // Writes a file of `text`; returns its UTF-8 path.
  std::string Write(const std::wstring& name, const std::string& text) {
    const std::wstring to = path_ + L"\\" + name;
    // The share mode 0 keeps everyone else out while this handle is open, so it must be closed
    // before the path goes to a loader or reader.
    HANDLE file = CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    CloseHandle(file);
    files_.push_back(to);
    return Utf8(to);
  }

 private:
  static std::wstring Wide(const std::string& utf8) {
    // One UTF-16 unit per UTF-8 byte is the most a conversion can need: one to three bytes give
    // one unit, four bytes give two. The resize then cuts the buffer to the count really written.
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(static_cast<size_t>(MultiByteToWideChar(
        CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
        static_cast<int>(wide.size()))));
    return wide;
  }
  static std::string Utf8(const std::wstring& wide) {
    // A UTF-16 unit takes at most three UTF-8 bytes, and a surrogate pair four for its two units,
    // so three times the length is enough. Lengths are passed explicitly, so no terminating zero
    // is converted or counted.
    std::string utf8(wide.size() * 3, '\0');
    utf8.resize(static_cast<size_t>(WideCharToMultiByte(
        CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
        static_cast<int>(utf8.size()), nullptr, nullptr)));
    return utf8;
  }

  // Held without a backslash at the end; Copy and Write put one before the name.
  std::wstring path_;
  // Full paths of what Copy and Write made. The destructor deletes by this list, so a file made in
  // the folder by other means would keep the folder from being removed.
  std::vector<std::wstring> files_;
};

// Builds one length byte, the text, then zeros up to dataLength. The text must be at most 255
// bytes and dataLength at least one more than the text: "Brivane" is 7 bytes and fills 8 exactly,
// "Brivane (obsolete)" is 18 and leaves one zero in 20.
std::vector<uint8_t> LengthPrefixed(const std::string& text, size_t dataLength) {
  std::vector<uint8_t> bytes(dataLength, 0);
  bytes[0] = static_cast<uint8_t>(text.size());
  std::memcpy(bytes.data() + 1, text.data(), text.size());
  return bytes;
}

// Lowest byte first, whatever the machine's own order: 2 becomes 02 00 00 00.
std::vector<uint8_t> Little32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

// Gives the next multiple of 4, or n itself if it is one: 10 becomes 12, and 12 stays 12.
size_t RoundUp4(size_t n) { return (n + 3) / 4 * 4; }

// A path the host must refuse, and the words its one-line error must carry.
struct RefusalCase {
  std::string path;
  // Each entry must appear somewhere in the message; their order does not matter.
  std::vector<std::string> expectedInMessage;
};

// Runs the attempt and passes only if it throws a HostError with a one-line message holding all
// the expected words. Failures here are non-fatal, so a loop over cases goes on to the next one;
// an exception of another type is not caught and ends the whole test.
template <class Attempt>
void ExpectRefusal(const RefusalCase& c, Attempt attempt) {
  SCOPED_TRACE("path '" + c.path + "'");
  try {
    attempt();
    ADD_FAILURE() << "accepted";
  } catch (const hostsim::HostError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    for (const std::string& words : c.expectedInMessage) {
      EXPECT_NE(message.find(words), std::string::npos) << message;
    }
  }
}

TEST(WindowsLibrary, LoadsAndResolvesBothExportsByName) {
  hostsim::PluginLibrary library(PluginPath());
  EXPECT_NE(library.mainEntry(), nullptr);
  EXPECT_NE(library.dataEntry(), nullptr);
}

// A user's plug-in folder may have any name: the UTF-8 path reaches the
// system's wide-character calls intact.
TEST(WindowsLibrary, LoadsFromAFolderWithANonAsciiName) {
  ScratchFolder folder(L"Brivane \u00e9t\u00e9 \u96ea");
  const std::string copy = folder.Copy(PluginPath(), L"brivane.dll");
  {
    // The host is declared after the library it uses and so is destroyed before it. Both are gone
    // before the copy is read again as a file below.
    hostsim::PluginLibrary library(copy);
    hostsim::Host host(library);
    ASSERT_EQ(host.GlobalSetup(), 0);
    EXPECT_EQ(host.output().version, kVersionWord);
  }
  // The property reader takes a path of its own, so it is checked with the non-ASCII name too; the
  // copy must give the same bytes as the original.
  EXPECT_EQ(hostsim::ReadPropertyListFromFile(copy), hostsim::ReadPropertyListFromFile(PluginPath()));
}

TEST(WindowsLibrary, RefusesMissingFilesAndLibrariesWithoutTheExports) {
  ScratchFolder folder(L"brivane-refusals");
  // The cases fail at different stages: no file to load (126 is the system's "module not found"),
  // a real DLL that loads but lacks the export, and a file that is no DLL at all.
  const std::vector<RefusalCase> cases = {
      {ProgramFolder() + "no-such-plugin.dll", {"no-such-plugin.dll", "Windows error 126"}},
      {SystemDll("kernel32.dll"), {"kernel32.dll", "does not export MainEntry"}},
      {folder.Write(L"not-a-library.dll", "plain text, no PE header"),
       {"not-a-library.dll", "Windows error"}},
  };
  for (const RefusalCase& c : cases) {
    ExpectRefusal(c, [&] { hostsim::PluginLibrary library(c.path); });
  }
}

// Reads a little-endian number by starting at its highest byte and shifting down to the lowest:
// the bytes 34 12 with width 2 give 0x1234. Width is at most 4; at() throws if the field runs
// outside the bytes.
uint32_t Field(const std::string& bytes, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes.at(at + static_cast<size_t>(i)));
  return value;
}

// The reverse of Field: stores the low `width` bytes of the value, lowest first, and leaves the
// length of the bytes unchanged.
void SetField(std::string& bytes, size_t at, int width, uint32_t value) {
  for (int i = 0; i < width; ++i) bytes.at(at + static_cast<size_t>(i)) = static_cast<char>(value >> (8 * i));
}

// A DLL cut short, or whose headers point outside it, is refused by name and
// by what lies outside the file, before the loader maps it (which says only
// "Bad EXE format for %1").
TEST(WindowsLibrary, RefusesADllCutShortOrDamaged) {
  // Binary mode matters: text mode would turn CR LF pairs into LF and shift the offsets used
  // below.
  std::ifstream file(PluginPath(), std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Makes sure that the fixed cuts below, up to 200000, really shorten the file.
  ASSERT_GT(whole.size(), 200000u);
  ScratchFolder folder(L"brivane-cut");
  // From a file that ends inside the 64-byte DOS header, before the PE offset at 0x3C, to one that
  // lacks only its last byte.
  for (const size_t cut : {size_t{40}, size_t{100}, size_t{2000}, size_t{5000}, size_t{200000}, whole.size() - 1}) {
    const std::string name = "cut-" + std::to_string(cut) + ".dll";
    const std::string path = folder.Write(std::wstring(name.begin(), name.end()), whole.substr(0, cut));
    ExpectRefusal({path, {"cannot load plug-in '" + path + "': ", "cut short"}},
                  [&] { hostsim::PluginLibrary library(path); });
  }

  // The DOS header keeps the file offset of the PE header at 0x3C.
  const uint32_t peHeader = Field(whole, 0x3C, 4);
  // The section table follows the 4-byte signature, the 20-byte file header and the optional
  // header, whose size is the 2-byte field 20 bytes into the PE header.
  const uint32_t sections = peHeader + 24 + Field(whole, peHeader + 20, 2);
  const auto size = static_cast<uint32_t>(whole.size());
  struct Damage {
    const char* name;
    size_t at;
    int width;
    uint32_t value;
    const char* said;
  };
  // Offsets follow the PE layout: a section header is 40 bytes, with its data size at 16 and its
  // data offset at 20, so sections + 40 + 20 is the data offset of section 1. The size 0xFFFFFFFF
  // added to a nonzero offset passes 32 bits, so a sum that wrapped would look small. The symbol
  // table starts inside the file, four bytes before its end, and is refused for what runs past it.
  const Damage cases[] = {
      {"PE header past the end", 0x3C, 4, size, "the PE header"},
      {"an absurd count of sections", peHeader + 6, 2, 0xFFFF, "the section table"},
      {"a section's data past the end", sections + 40 + 20, 4, size, "section 1 ("},
      {"a section's data too long", sections + 16, 4, 0xFFFFFFFF, "section 0 ("},
      {"headers longer than the file", peHeader + 24 + 60, 4, size + 1, "the headers ("},
      {"symbols past the end", peHeader + 12, 4, size - 4, "the symbol table"},
  };
  for (const Damage& damage : cases) {
    // A fresh copy for each case, so that one damaged field alone accounts for the refusal.
    std::string bytes = whole;
    SetField(bytes, damage.at, damage.width, damage.value);
    // The loop variable is a reference into the array, so this subtraction gives the case's index;
    // a loop by value would break it.
    const std::string name = std::string("damaged-") + std::to_string(&damage - cases) + ".dll";
    const std::string path = folder.Write(std::wstring(name.begin(), name.end()), bytes);
    SCOPED_TRACE(damage.name);
    ExpectRefusal({path, {damage.said, "cut short or damaged"}}, [&] { hostsim::PluginLibrary library(path); });
  }
}

TEST(WindowsLibrary, GlobalSetupAndRegistrationAnswer) {
  hostsim::PluginLibrary library(PluginPath());
  hostsim::Host host(library);
  // Sets a bit outside kCapabilityFlags beforehand: global setup must add its flags to those
  // already there, not overwrite them.
  host.output().outFlags = 0x100;
  ASSERT_EQ(host.Send(kCommandGlobalSetup), 0);
  EXPECT_EQ(host.output().version, kVersionWord);
  EXPECT_EQ(host.output().outFlags, kCapabilityFlags | 0x100);

  int marker = 0;
  // The marker's address and the 7 are arbitrary values that must come back unchanged, as hostRef
  // and as the result code.
  const hostsim::RegistrationResult result = hostsim::QueryRegistration(library, &marker, 7);
  EXPECT_EQ(result.code, 7);
  EXPECT_EQ(result.callbackCalls, 1);
  EXPECT_EQ(result.last.hostRef, &marker);
  EXPECT_EQ(result.last.displayName, "Brivane (obsolete)");
  EXPECT_EQ(result.last.matchName, "Brivane");
  EXPECT_EQ(result.last.categoryKey,
            "$$$/Palvenoir/FiltersAndEffects/Category/Simulation=Simulation");
  EXPECT_EQ(result.last.entryPointName, "MainEntry");
  EXPECT_EQ(result.last.kind, 0x65464B54);
  EXPECT_EQ(result.last.versionMajor, 13);
  EXPECT_EQ(result.last.versionMinor, 28);
  EXPECT_EQ(result.last.reserved, 8);
  EXPECT_FALSE(result.last.nullText);
}

// The resource read through FindResource/LoadResource/SizeofResource holds
// the 13 properties, with the values that global setup and the registration
// call give.
TEST(WindowsPropertyResource, HoldsTheFactsOfGlobalSetupAndRegistration) {
  hostsim::PluginLibrary library(PluginPath());
  hostsim::Host host(library);
  ASSERT_EQ(host.GlobalSetup(), 0);
  // The expected resource values are taken from the DLL's own answers, so a change to the code
  // without the same change to the resource fails here.
  const hostsim::Registration facts = hostsim::QueryRegistration(library).last;

  const std::vector<uint8_t> bytes = hostsim::ReadPropertyListFromFile(PluginPath());
  const std::vector<hostsim::Property> properties = hostsim::ParsePropertyList(bytes);
  // Must be fatal: the loop below indexes the properties by row, and there are 13 rows.
  ASSERT_EQ(properties.size(), 13u);

  // Major first, each in the machine's own byte order, which is little-endian on Windows: 13 and
  // 28 become 0D 00 1C 00.
  const uint16_t pair[2] = {static_cast<uint16_t>(facts.versionMajor),
                            static_cast<uint16_t>(facts.versionMinor)};
  std::vector<uint8_t> versionPair(4);
  std::memcpy(versionPair.data(), pair, 4);
  std::vector<uint8_t> entryPoint(facts.entryPointName.begin(), facts.entryPointName.end());
  // Unlike the other texts, this one has no length byte; it ends with a zero and is then padded.
  // "MainEntry" is 9 bytes, 10 with its zero, so 12 in all.
  entryPoint.resize(RoundUp4(entryPoint.size() + 1), 0);

  struct Row {
    const char* key;
    std::vector<uint8_t> data;  // empty: checked by length only
    size_t length;
  };
  // The order counts: row i is compared with property i of the resource.
  const std::vector<Row> rows = {
      {"kind", Little32(static_cast<uint32_t>(facts.kind)), 4},
      {"name", LengthPrefixed(facts.displayName, 20), 20},
      {"catg", LengthPrefixed(facts.categoryKey, 64), 64},
      {"8664", entryPoint, 12},
      {"ePVR", Little32(2), 4},
      {"eSVR", versionPair, 4},
      {"eVER", Little32(host.output().version), 4},
      {"eINF", {0, 0}, 2},
      {"eGLO", Little32(static_cast<uint32_t>(host.output().outFlags)), 4},
      {"eGL2", Little32(0), 4},
      {"eMNA", LengthPrefixed(facts.matchName, 8), 8},
      {nullptr, Little32(0), 4},  // the reserved word; its key is the library's choice
      {"eURL", LengthPrefixed(facts.supportUrl, RoundUp4(facts.supportUrl.size() + 1)),
       RoundUp4(facts.supportUrl.size() + 1)},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const hostsim::Property& property = properties[i];
    SCOPED_TRACE("property " + std::to_string(i + 1) + " " + hostsim::FourCC(property.key));
    EXPECT_EQ(property.vendor, kVendor8BIM);
    EXPECT_EQ(property.id, 0u);
    // A null key skips this check; comparing a std::string with a null pointer would be undefined.
    if (rows[i].key != nullptr) {
      EXPECT_EQ(hostsim::FourCC(property.key), rows[i].key);
    }
    EXPECT_EQ(property.data.size(), rows[i].length);
    EXPECT_EQ(property.data, rows[i].data);
  }
  EXPECT_EQ(host.output().version, kVersionWord);
  EXPECT_EQ(host.output().outFlags, kCapabilityFlags);
}

TEST(WindowsPropertyResource, ReaderRefusesFilesWithoutIt) {
  ScratchFolder folder(L"brivane-refusals");
  // kernel32.dll is a valid library and so gets as far as the resource lookup, while the other
  // cases fail earlier; the empty path has a message of its own.
  const std::vector<RefusalCase> cases = {
      {folder.Write(L"not-a-library.dll", "plain text, no PE header"),
       {"not-a-library.dll", "Windows error"}},
      {SystemDll("kernel32.dll"), {"kernel32.dll", "no resource PIPL 16000 in language 1033"}},
      {ProgramFolder() + "no-such-plugin.dll", {"no-such-plugin.dll", "Windows error"}},
      {"", {"empty path"}},
  };
  for (const RefusalCase& c : cases) {
    ExpectRefusal(c, [&] { hostsim::ReadPropertyListFromFile(c.path); });
  }
}

// One instance's whole life on Windows, at both depths and with motion blur:
// every command answers 0 and the host sees no misuse of its handles or
// records. The frames themselves are compared with the Linux build's by the
// checksum test.
TEST(WindowsRender, InstanceLifeLeavesTheHostClean) {
  // One loaded library serves all four combinations, each with a new host, so anything the DLL
  // keeps between hosts is exercised as well.
  hostsim::PluginLibrary library(PluginPath());
  for (const hostsim::Depth depth : {hostsim::Depth::k8, hostsim::Depth::k16}) {
    for (const int32_t shutterAngle : {0, 32768}) {
      SCOPED_TRACE((depth == hostsim::Depth::k8 ? "8-bit" : "16-bit") +
                   std::string(shutterAngle != 0 ? ", motion blur" : ""));
      hostsim::Host host(library);
      ASSERT_EQ(host.GlobalSetup(), 0);
      ASSERT_EQ(host.ParamSetup(), 0);
      ASSERT_EQ(host.SequenceSetup(), 0);
      hostsim::PixelBuffer layer(48, 32, depth, 12, true);
      const uint16_t full = hostsim::FullScale(depth);
      // Components are given relative to the depth's full scale, so both depths get the same
      // colour.
      layer.Fill({full, 0, static_cast<uint16_t>(full / 3), full});
      hostsim::PixelBuffer out(48, 32, depth, 4);
      for (int32_t frame = 0; frame < 3; ++frame) {
        hostsim::FrameTiming timing;
        timing.currentTime = frame;
        timing.shutterAngle = shutterAngle;
        ASSERT_EQ(host.Render(timing, layer, out), 0) << "frame " << frame;
      }
      // All three frames went into the same buffer, so one check after the last covers writes
      // outside the pixels by any of them.
      EXPECT_TRUE(out.PaddingIntact());
      // Must come before the two checks below: they expect everything the instance held to be
      // given back by now.
      ASSERT_EQ(host.SequenceSetdown(), 0);
      EXPECT_EQ(host.CheckLeaks(), std::vector<std::string>{});
      EXPECT_EQ(host.LiveHandles(), 0u);
    }
  }
}

}  // namespace
