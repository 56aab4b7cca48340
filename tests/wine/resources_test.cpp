// The executable's resources as Windows reads them: the program icon in six PNG sizes and
// the version block, 1.0.0.0, in Hebrew. The suite copies velitrum.exe beside this test.
#include <gtest/gtest.h>

#include <cstring>

#include "windows_fixture.h"

using namespace wintest;

namespace {

#pragma pack(push, 2)
// The 2-byte packing makes this 14 bytes, as in the resource. Default alignment would pad it to
// 16, and every entry after the first would be misread.
struct IconGroupEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
// The resource holds count entries in a row after a 6-byte header, though the array declares one.
// That is why the test asserts count before it walks them.
struct IconGroup {
  WORD reserved, type, count;
  IconGroupEntry entries[1];
};
#pragma pack(pop)

std::wstring programFile() { return wide(programDir() + "\\velitrum.exe"); }

}  // namespace

TEST(Resources, TheIconHoldsSixPngImagesOfTheLogo) {
  // Loaded as data only, so none of the program's code runs while its resources are read.
  HMODULE exe = LoadLibraryExW(programFile().c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_TRUE(exe) << "velitrum.exe is not beside the test";
  HRSRC groupRes = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  ASSERT_TRUE(groupRes);
  // The pointer leads into the loaded module, so group and the images are used only before
  // FreeLibrary.
  auto* group = static_cast<const IconGroup*>(LockResource(LoadResource(exe, groupRes)));
  ASSERT_EQ(group->type, 1);
  ASSERT_EQ(group->count, 6);
  const int sizes[] = {256, 64, 48, 32, 24, 16};
  for (int i = 0; i < 6; ++i) {
    const IconGroupEntry& e = group->entries[i];
    // A byte cannot hold 256, so the format writes that size as 0.
    EXPECT_EQ(e.width == 0 ? 256 : e.width, sizes[i]);
    EXPECT_EQ(e.height == 0 ? 256 : e.height, sizes[i]);
    // The group only describes the images; each one is a separate resource, found by the id in its
    // entry.
    HRSRC imageRes = FindResourceW(exe, MAKEINTRESOURCEW(e.id), MAKEINTRESOURCEW(3));  // RT_ICON
    ASSERT_TRUE(imageRes);
    auto* png = static_cast<const unsigned char*>(LockResource(LoadResource(exe, imageRes)));
    ASSERT_EQ(SizeofResource(exe, imageRes), e.bytes);
    ASSERT_EQ(std::memcmp(png, "\x89PNG\r\n\x1a\n", 8), 0) << "image " << i << " is no PNG";
    // The width follows the 8-byte signature and the first chunk's 4-byte length and 4-byte type,
    // hence offset 16. It is big-endian: 00 00 01 00 is 256.
    int width = png[16] << 24 | png[17] << 16 | png[18] << 8 | png[19];
    EXPECT_EQ(width, sizes[i]);
  }
  FreeLibrary(exe);
}

TEST(Resources, TheVersionBlockIsOneZeroZeroZeroInHebrew) {
  std::wstring file = programFile();
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(file.c_str(), &handle);
  ASSERT_GT(size, 0u);
  // VerQueryValueW returns pointers into this buffer, so block must outlive fixed, translation and
  // text.
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
  // The high word is the major number and the low word the minor one, so 0x00010000 means 1.0.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &len));
  // The length is in bytes here: one language and code page pair takes two WORDs.
  ASSERT_GE(len, 4u);
  EXPECT_EQ(translation[0], 0x040D) << "Hebrew";
  EXPECT_EQ(translation[1], 1200) << "Unicode";

  for (const wchar_t* key : {L"FileVersion", L"ProductVersion"}) {
    wchar_t* text = nullptr;
    // The table's name is that same pair in hexadecimal: 040D for Hebrew, and 04B0, which is 1200.
    std::wstring query = std::wstring(L"\\StringFileInfo\\040D04B0\\") + key;
    ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &len));
    EXPECT_EQ(std::wstring(text), L"1.0.0.0");
  }
}
