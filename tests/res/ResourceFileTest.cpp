// The .res reader on hand-made files: well-formed ones are indexed exactly,
// malformed ones are refused with a message naming the fault, and a module
// over malformed bytes fails every lookup with ERROR_BAD_FORMAT.
#include "win32/ErrHandlingApi.h"
#include "win32/LibLoaderApi.h"
#include "win32/linux/ResourceFile.h"
#include "win32/linux/ResourceModule.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using quarrow::ResourceFile;
using quarrow::ResourceModule;
using quarrow::ResourceName;

namespace {

using quarrow::test::Bytes;
using quarrow::test::put16;
using quarrow::test::put32;

// Writes one name field. An empty text gives the ordinal form, 0xFFFF followed by `id`. Any other
// text gives its UTF-16 units and a zero terminator, so "PNG" takes 8 bytes and an ordinal always
// takes 4.
void putName(Bytes& b, const std::u16string& text, WORD id)
{
    if (text.empty()) {
        put16(b, 0xFFFF);
        put16(b, id);
    } else {
        for (char16_t c : text) put16(b, c);
        put16(b, 0);
    }
}

// One entry as windres writes it. `headerSize` and `dataSize` override the
// computed values to make malformed files.
struct EntrySpec {
    // The type as a string; when it is empty, typeId is written as an ordinal instead, and the
    // same holds for nameText and nameId.
    std::u16string typeText;
    WORD typeId = 0;
    std::u16string nameText;
    WORD nameId = 0;
    WORD language = 0x0804;
    Bytes data;
    // -1 for either size means the value computed in entry() is written.
    long headerSize = -1;
    long dataSize = -1;
    // When false, the data is not padded out to a double word, as the last entry of a file may be
    // written.
    bool pad = true;
};

// Writes the data size, the header size, the two names padded so the header stays double-word
// aligned, 16 bytes of fixed fields and the data. For png(162, {10, 20, 30}) the names take 8 + 4
// = 12 bytes, so the header is 8 + 12 + 16 = 36, and the entry is 40 bytes with its data padded to
// 4.
Bytes entry(const EntrySpec& e)
{
    Bytes names;
    putName(names, e.typeText, e.typeId);
    putName(names, e.nameText, e.nameId);
    while ((8 + names.size()) % 4 != 0) names.push_back(0);
    // 16 covers the five fixed fields written below: 4 + 2 + 2 + 4 + 4 bytes.
    const DWORD header = static_cast<DWORD>(8 + names.size() + 16);
    Bytes b;
    put32(b, e.dataSize >= 0 ? static_cast<DWORD>(e.dataSize) : static_cast<DWORD>(e.data.size()));
    put32(b, e.headerSize >= 0 ? static_cast<DWORD>(e.headerSize) : header);
    b.insert(b.end(), names.begin(), names.end());
    put32(b, 0);          // data version
    put16(b, 0x1030);     // memory flags
    put16(b, e.language); // language
    put32(b, 0);          // version
    put32(b, 0);          // characteristics
    b.insert(b.end(), e.data.begin(), e.data.end());
    if (e.pad) {
        while (b.size() % 4 != 0) b.push_back(0);
    }
    return b;
}

// Type 0 and name 0, both ordinals, with no data: a 32-byte header that the parser indexes as no
// entry, as the "marker only" case expects.
Bytes marker() { return entry(EntrySpec{_T(""), 0, _T(""), 0, 0, {}}); }

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

EntrySpec png(WORD id, Bytes data) { return EntrySpec{_T("PNG"), 0, _T(""), id, 0x0804, std::move(data)}; }

struct WellFormed {
    const char* what;
    Bytes file;
    // How many entries the parser must index; a marker never counts.
    size_t entries;
};

class ResourceFileWellFormed : public ::testing::TestWithParam<WellFormed> {};

TEST_P(ResourceFileWellFormed, IsIndexedEntryByEntry)
{
    const WellFormed& c = GetParam();
    // Seeded with text so the check below proves that a successful parse clears the message.
    std::string error = "unchanged";
    auto file = ResourceFile::parse(c.file.data(), c.file.size(), error);
    ASSERT_TRUE(file.has_value()) << c.what << ": " << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(file->entries().size(), c.entries) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceFileWellFormed,
    ::testing::Values(WellFormed{"empty file", {}, 0}, WellFormed{"marker only", marker(), 0},
                      WellFormed{"one image", concat({marker(), entry(png(162, {1, 2, 3, 4, 5}))}), 1},
                      WellFormed{"no marker", entry(png(7, {9})), 1},
                      WellFormed{"last entry without padding",
                                 concat({marker(), entry(png(1, {1, 2, 3, 4})), [] {
                                             // This entry is last in the file, so its three data
                                             // bytes end the file with no padding.
                                             EntrySpec e = png(2, {1, 2, 3});
                                             e.pad = false;
                                             return entry(e);
                                         }()}),
                                 2},
                      WellFormed{"same id in two languages",
                                 concat({entry(png(5, {1})), [] {
                                             // Same type and name as the entry before, told apart
                                             // only by language, so they are not duplicates.
                                             EntrySpec e = png(5, {2});
                                             e.language = 0x0409;
                                             return entry(e);
                                         }()}),
                                 2},
                      WellFormed{"string names of odd length",
                                 concat({entry(EntrySpec{_T("AFX_DIALOG_LAYOUT"), 0, _T("ABC"), 0, 0x0804, {0, 0}}),
                                         entry(EntrySpec{_T("X"), 0, _T(""), 3, 0x0804, {7, 7, 7}})}),
                                 2}));

TEST(ResourceFile, KeepsEveryHeaderFieldAndTheData)
{
    const Bytes file = concat({marker(), entry(png(162, {10, 20, 30})),
                               entry(EntrySpec{_T(""), 6, _T(""), 9, 0x0804, {1, 0, 0x41, 0}})});
    std::string error;
    auto parsed = ResourceFile::parse(file.data(), file.size(), error);
    ASSERT_TRUE(parsed) << error;
    ASSERT_EQ(parsed->entries().size(), 2u);
    const auto& image = parsed->entries()[0];
    EXPECT_EQ(image.type, ResourceName::text(_T("PNG")));
    EXPECT_EQ(image.name, ResourceName::ordinal(162));
    EXPECT_EQ(image.language, 0x0804);
    EXPECT_EQ(image.memoryFlags, 0x1030);
    EXPECT_EQ(image.size, 3u);
    EXPECT_EQ(Bytes(image.data, image.data + image.size), (Bytes{10, 20, 30}));
    // The marker's 32-byte header comes first, so the image's entry starts at 32.
    EXPECT_EQ(image.offset, 32u);
    // The second entry starts on the double word after the padded data.
    EXPECT_EQ(parsed->entries()[1].offset, 32u + 36u + 4u);
    // String names are found whatever their ASCII case.
    EXPECT_NE(parsed->find(ResourceName::fromArgument(_T("png")), ResourceName::ordinal(162), 0x0804), nullptr);
    // "#162" parses to the same ordinal as ResourceName::ordinal(162).
    EXPECT_NE(parsed->find(ResourceName::fromArgument(_T("PNG")), ResourceName::fromArgument(_T("#162")), 0x0804), nullptr);
    // This type and name are stored only in 0x0804, so any other language finds nothing.
    EXPECT_EQ(parsed->find(ResourceName::text(_T("PNG")), ResourceName::ordinal(162), 0x0409), nullptr);
}

struct Malformed {
    const char* what;
    Bytes file;
    // A part that the parser's message must contain for this case.
    const char* message;
};

class ResourceFileMalformed : public ::testing::TestWithParam<Malformed> {};

TEST_P(ResourceFileMalformed, IsRefusedWithAClearMessage)
{
    const Malformed& c = GetParam();
    // The bytes are copied to an exactly sized buffer, so that a read past
    // the end would be caught by the address sanitizer.
    std::vector<BYTE> exact(c.file);
    std::string error;
    auto file = ResourceFile::parse(exact.data(), exact.size(), error);
    EXPECT_FALSE(file.has_value()) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    // Every refusal also says where in the file the fault was found.
    EXPECT_NE(error.find("offset"), std::string::npos) << error;

    // A module over these bytes fails every lookup with a code.
    ResourceModule module(exact);
    // A failed parse leaves the module without a file, but the module still answers lookups.
    EXPECT_EQ(module.file(), nullptr);
    // Cleared first, so the code read afterwards can only come from this lookup.
    SetLastError(0);
    EXPECT_EQ(FindResourceW(module.handle(), MAKEINTRESOURCEW(162), _T("PNG")), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT));
}

// 72 bytes of well-formed entries followed by 5 zero bytes, fewer than the 8 bytes of the two size
// fields.
Bytes truncatedEntry()
{
    Bytes b = concat({marker(), entry(png(1, {1, 2, 3, 4}))});
    b.resize(b.size() + 5, 0);
    return b;
}

Bytes headerPastEnd()
{
    // This first entry is well formed; the second claims a 4096-byte header where only its own 36
    // bytes exist.
    Bytes b = entry(png(1, {}));
    EntrySpec e = png(2, {});
    e.headerSize = 4096;
    Bytes bad = entry(e);
    return concat({b, bad});
}

Bytes dataPastEnd()
{
    EntrySpec e = png(1, {1, 2, 3, 4});
    // 5000 data bytes are claimed, but only 4 follow the header.
    e.dataSize = 5000;
    return concat({marker(), entry(e)});
}

Bytes oddHeaderSize()
{
    EntrySpec e = png(1, {1, 2, 3, 4});
    // The real header is 36 bytes; 38 is not a multiple of 4.
    e.headerSize = 38;
    return entry(e);
}

Bytes headerNotMatchingNames()
{
    // Two ordinal names give a 32-byte header. The four zero bytes inserted right after it make
    // the declared 36 bytes exist, and the 4 data bytes still fit exactly. Yet the names and fixed
    // fields end at 32.
    EntrySpec e{_T(""), 10, _T(""), 1, 0x0804, {1, 2, 3, 4}};
    e.headerSize = 36;
    Bytes b = entry(e);
    b.insert(b.begin() + 32, {0, 0, 0, 0});
    return b;
}

Bytes unterminatedName()
{
    // A type string that fills the whole header without a terminator.
    Bytes b;
    // Data size 0 and header size 32. The 12 UTF-16 units then fill bytes 8 to 32 with no zero
    // unit and no room for the fixed fields.
    put32(b, 0);
    put32(b, 32);
    for (int i = 0; i < 12; ++i) put16(b, _T('A'));
    return b;
}

Bytes headerTooSmall()
{
    EntrySpec e = png(1, {});
    // The smallest header entry() writes is 32 bytes (two ordinal names plus fixed fields), so 24
    // is too small.
    e.headerSize = 24;
    return entry(e);
}

Bytes partialHeader()
{
    Bytes b = marker();
    // The marker's header claims 32 bytes, but only 20 remain.
    b.resize(20);
    return b;
}

// Same type, name and language twice.
Bytes duplicate() { return concat({marker(), entry(png(3, {1})), entry(png(3, {2}))}); }

// Type 0 is accepted only without data.
Bytes markerWithData() { return entry(EntrySpec{_T(""), 0, _T(""), 0, 0, {1, 2, 3, 4}}); }

INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceFileMalformed,
    ::testing::Values(Malformed{"five stray bytes after the last entry", truncatedEntry(), "truncated"},
                      Malformed{"a header only partly there", partialHeader(),
                                "runs past the end"},
                      Malformed{"header size past the end", headerPastEnd(), "header size 4096 runs past the end"},
                      Malformed{"data size past the end", dataPastEnd(), "data size 5000 runs past the end"},
                      Malformed{"header size not on a double word", oddHeaderSize(), "not a multiple of 4"},
                      Malformed{"header size not matching its names", headerNotMatchingNames(), "does not match"},
                      Malformed{"name without terminator", unterminatedName(), "not terminated"},
                      Malformed{"header size below the minimum", headerTooSmall(), "below the minimum"},
                      Malformed{"the same resource twice", duplicate(), "duplicate resource"},
                      Malformed{"type 0 with data", markerWithData(), "reserved"}));

TEST(ResourceModule, LooksUpByTypeNameAndLanguageWithCodes)
{
    EntrySpec english = png(5, {2});
    english.language = 0x0409;
    // Id 5 in 0x0804 holds byte 1, id 5 in 0x0409 holds byte 2, and id 6 in 0x0804 holds byte 3.
    ResourceModule module(concat({marker(), entry(png(5, {1})), entry(english), entry(png(6, {3}))}));
    ASSERT_NE(module.file(), nullptr) << module.error();
    const HMODULE h = module.handle();

    // Without a language US English is preferred over the file's order.
    HRSRC r = FindResourceW(h, MAKEINTRESOURCEW(5), _T("PNG"));
    ASSERT_NE(r, nullptr);
    // Byte 2 comes from the 0x0409 copy, even though the 0x0804 copy is earlier in the file.
    EXPECT_EQ(*static_cast<const BYTE*>(LockResource(LoadResource(h, r))), 2);
    r = FindResourceExW(h, _T("PNG"), MAKEINTRESOURCEW(5), 0x0804);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(*static_cast<const BYTE*>(LockResource(LoadResource(h, r))), 1);
    EXPECT_EQ(SizeofResource(h, r), 1u);

    struct Miss {
        LPCWSTR type;
        WORD id;
        WORD language;
        DWORD code;
    };
    // Each miss expects its own code: an unknown id under a known type, an unknown type, and id 6,
    // which is stored only in 0x0804.
    const Miss misses[] = {
        {_T("PNG"), 7, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
        {_T("GIF"), 5, 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {_T("PNG"), 6, 0x0409, ERROR_RESOURCE_LANG_NOT_FOUND},
    };
    for (const Miss& m : misses) {
        SetLastError(0);
        EXPECT_EQ(FindResourceExW(h, m.type, MAKEINTRESOURCEW(m.id), m.language), nullptr);
        EXPECT_EQ(GetLastError(), m.code) << m.id;
    }
    // A handle from another module is not this module's.
    ResourceModule other(entry(png(5, {9})));
    HRSRC foreign = FindResourceW(other.handle(), MAKEINTRESOURCEW(5), _T("PNG"));
    ASSERT_NE(foreign, nullptr);
    SetLastError(0);
    // The resource handle is valid in `other`, but module h refuses it.
    EXPECT_EQ(LoadResource(h, foreign), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(SizeofResource(h, foreign), 0u);
}

TEST(ResourceModule, UnknownModuleHandleFails)
{
    int notAModule = 0;
    SetLastError(0);
    // The address of a local int, which no ResourceModule handed out.
    EXPECT_EQ(FindResourceW(reinterpret_cast<HMODULE>(&notAModule), MAKEINTRESOURCEW(1), RT_STRING), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

} // namespace
