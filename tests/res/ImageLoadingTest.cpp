// Images as the launcher loads them: resource bytes copied into a global
// memory block, a stream over it, then GDI+ (the background) or CImage (the
// button states). Checks the artwork's contract too: sizes, alpha, the
// black browser panel, the transparent corner and no pure black in any
// button.
#include "afx/CImage.h"
#include "resource.h"
#include "win32/GdiPlus.h"
#include "win32/linux/GpImageData.h"
#include "win32/linux/PngAhead.h"
#include "win32/PngDecoder.h"
#include "win32/LibLoaderApi.h"
#include "win32/ObjIdl.h"
#include "win32/WinBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Compression value passed to CreateEx; the refused case further down uses 3.
constexpr DWORD kBiRgb = 0;

// Unlike a view, this copies the image bytes into a vector. It returns an empty vector when the
// module has no PNG with that id, which callers use as a skip or failure signal.
std::vector<BYTE> resourceBytes(WORD id)
{
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC r = FindResourceW(module, MAKEINTRESOURCEW(id), _T("PNG"));
    if (r == nullptr) return {};
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, r)));
    return {data, data + SizeofResource(module, r)};
}

// A stream over a fixed block holding `bytes`, as the launcher makes it;
// the block is freed with the stream.
IStream* streamOver(const std::vector<BYTE>& bytes)
{
    // A block of the input's exact size; the copy is skipped for empty input, so memcpy never gets
    // the null pointer an empty vector may give.
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes.size());
    if (block == nullptr) return nullptr;
    if (!bytes.empty()) std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    IStream* stream = nullptr;
    // TRUE hands the block to the stream, so releasing the stream frees it. On failure the
    // function returns null, and callers assert on that or pass it to Load, which refuses null
    // with E_INVALIDARG.
    if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream))) return nullptr;
    return stream;
}

// Each test in a session starts GDI+ in SetUp and shuts it down with the same token in TearDown.
// If startup fails, the assertion ends the test before its body runs.
class GdiplusSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&m_token, &input, nullptr), Gdiplus::Ok);
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(m_token); }

private:
    ULONG_PTR m_token = 0;
};

// Always returns an image object, even when loading fails, so callers check the HRESULT or
// IsNull(). The stream is released straight after Load, and the tests read the picture afterwards.
std::unique_ptr<ATL::CImage> loadCImage(const std::vector<BYTE>& bytes, HRESULT* result = nullptr)
{
    auto image = std::make_unique<ATL::CImage>();
    IStream* stream = streamOver(bytes);
    const HRESULT hr = image->Load(stream);
    if (stream) stream->Release();
    if (result) *result = hr;
    return image;
}

using BackgroundImage = GdiplusSession;

TEST_F(BackgroundImage, DecodesTo1044By616WithAlpha)
{
    IStream* stream = streamOver(resourceBytes(IDB_BACKGROUND));
    ASSERT_NE(stream, nullptr);
    // The stream is released as soon as the image is built; the checks below run after that.
    Gdiplus::Image image(stream, FALSE);
    stream->Release();
    ASSERT_EQ(image.GetLastStatus(), Gdiplus::Ok);
    EXPECT_EQ(image.GetWidth(), 1044u);
    EXPECT_EQ(image.GetHeight(), 616u);
    // 32-bit ARGB, because the background carries alpha.
    EXPECT_EQ(image.GetPixelFormat(), PixelFormat32bppARGB);
}

// Reads the pixels of the decoded background through the platform's view
// of a GDI+ image.
class BackgroundPixels : public GdiplusSession {
protected:
    void SetUp() override
    {
        GdiplusSession::SetUp();
        IStream* stream = streamOver(resourceBytes(IDB_BACKGROUND));
        ASSERT_NE(stream, nullptr);
        // Loads through the flat API, so the test can reach the GpImage's decoded pixels directly.
        ASSERT_EQ(Gdiplus::DllExports::GdipLoadImageFromStream(stream, &m_image), Gdiplus::Ok);
        stream->Release();
    }
    void TearDown() override
    {
        // The image is disposed before the session's shutdown runs, reversing the order of SetUp.
        Gdiplus::DllExports::GdipDisposeImage(m_image);
        GdiplusSession::TearDown();
    }
    const quarrow::DecodedImage& pixels() const { return m_image->pixels; }

private:
    Gdiplus::GpImage* m_image = nullptr;
};

TEST_F(BackgroundPixels, BrowserPanelIsExactlyOpaqueBlack)
{
    const auto& p = pixels();
    ASSERT_EQ(p.width, 1044);
    // The panel covers x 353 to 1002 and y 209 to 568 (650 × 360). ASSERT stops at the first wrong
    // pixel instead of flooding the output.
    for (int y = 209; y < 209 + 360; ++y) {
        for (int x = 353; x < 353 + 650; ++x) {
            const BYTE* px = p.pixel(x, y);
            ASSERT_TRUE(px[0] == 0 && px[1] == 0 && px[2] == 0 && px[3] == 255) << x << "," << y;
        }
    }
}

TEST_F(BackgroundPixels, OutlineIsIrregularAndTranslucentAtItsEdge)
{
    const auto& p = pixels();
    // The whole top-left corner is fully transparent.
    for (int y = 0; y < 60; ++y) {
        // The corner block is x 0 to 89 and y 0 to 59.
        for (int x = 0; x < 90; ++x) ASSERT_EQ(p.pixel(x, y)[3], 0) << x << "," << y;
    }
    // So is every image corner, and the outline leaves the frame's border
    // rows empty.
    EXPECT_EQ(p.pixel(1043, 0)[3], 0);
    EXPECT_EQ(p.pixel(0, 615)[3], 0);
    EXPECT_EQ(p.pixel(1043, 615)[3], 0);
    // The title bar behind the minimise and close buttons is opaque.
    for (int x = 950; x < 1023; ++x) EXPECT_EQ(p.pixel(x, 30)[3], 255) << x;
    // Somewhere there are soft, translucent pixels.
    int translucent = 0;
    // Counts every pixel whose alpha lies strictly between 0 and 255 across the whole image.
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const BYTE a = p.pixel(x, y)[3];
            if (a > 0 && a < 255) ++translucent;
        }
    }
    EXPECT_GT(translucent, 1000);
}

TEST(GdiplusImage, NeedsGdiplusStarted)
{
    IStream* stream = streamOver(resourceBytes(IDB_BACKGROUND));
    ASSERT_NE(stream, nullptr);
    // No session is running here, so construction fails: the status says GDI+ is not started, and
    // the size reads as zero.
    Gdiplus::Image image(stream);
    stream->Release();
    EXPECT_EQ(image.GetLastStatus(), Gdiplus::GdiplusNotInitialized);
    EXPECT_EQ(image.GetWidth(), 0u);
    EXPECT_EQ(image.GetHeight(), 0u);
}

TEST(GdiplusStartup, ChecksItsArguments)
{
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    // A version of 4 is refused.
    input.GdiplusVersion = 4;
    EXPECT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::UnsupportedGdiplusVersion);
    // The second argument suppresses the background thread. That requires an output structure to
    // receive the notification hook, so a null output is an invalid parameter.
    Gdiplus::GdiplusStartupInput quiet(nullptr, TRUE);
    EXPECT_EQ(Gdiplus::GdiplusStartup(&token, &quiet, nullptr), Gdiplus::InvalidParameter);
    Gdiplus::GdiplusStartupOutput output{};
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &quiet, &output), Gdiplus::Ok);
    EXPECT_NE(output.NotificationHook, nullptr);
    // Only the third call succeeded, so the token it gave is the one shut down.
    Gdiplus::GdiplusShutdown(token);
}

using BrokenImages = GdiplusSession;

TEST_F(BrokenImages, TruncatedOrLyingFilesGiveAFailedImage)
{
    const std::vector<BYTE> whole = resourceBytes(IDB_HOME_NORMAL);
    ASSERT_FALSE(whole.empty());
    std::vector<std::vector<BYTE>> broken;
    // Lengths: 0 is empty; 7 is short of the 8-byte signature; 8 is the signature alone; 33 ends
    // after the header chunk (8 + 25); half cuts the data; size − 13 stops one byte before the
    // final 12-byte IEND chunk.
    for (size_t n : {size_t{0}, size_t{7}, size_t{8}, size_t{33}, whole.size() / 2, whole.size() - 13}) {
        broken.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // A header that claims a picture far larger than the data.
    std::vector<BYTE> lying = whole;
    // Bytes 16 to 19 hold the big-endian width, just after the signature and the header chunk's
    // length and type. The width becomes 0x00007FFF = 32767.
    lying[16] = 0x00;
    lying[17] = 0x00;
    lying[18] = 0x7F;
    lying[19] = 0xFF;
    broken.push_back(lying);
    // Damaged pixel data (the CRC no longer matches).
    std::vector<BYTE> damaged = whole;
    // Flipping bytes 60 to 89 keeps the length but breaks the checksums.
    for (size_t i = 60; i < 90 && i < damaged.size(); ++i) damaged[i] ^= 0x5A;
    broken.push_back(damaged);
    // A GIF signature, which is not a PNG at all.
    broken.push_back({'G', 'I', 'F', '8', '9', 'a'});

    for (size_t i = 0; i < broken.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        IStream* stream = streamOver(broken[i].empty() ? std::vector<BYTE>{} : broken[i]);
        ASSERT_NE(stream, nullptr);
        Gdiplus::Image image(stream);
        stream->Release();
        EXPECT_NE(image.GetLastStatus(), Gdiplus::Ok);
        EXPECT_EQ(image.GetWidth(), 0u);

        HRESULT hr = S_OK;
        auto cimage = loadCImage(broken[i], &hr);
        // CImage reports every one of these cases as E_FAIL and stays empty.
        EXPECT_EQ(hr, E_FAIL);
        EXPECT_TRUE(cimage->IsNull());
        EXPECT_EQ(cimage->GetWidth(), 0);
    }
}

struct ButtonCase {
    WORD id;
    int width;
    int height;
};

class ButtonImage : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(ButtonImage, IsOpaqueRgbOfItsSizeWithoutPureBlack)
{
    const ButtonCase c = GetParam();
    const std::vector<BYTE> bytes = resourceBytes(c.id);
    ASSERT_FALSE(bytes.empty());
    // Byte 25 is the header's colour type, after width (16 to 19), height (20 to 23) and bit depth
    // (24); 2 is truecolour without alpha.
    EXPECT_EQ(bytes[25], 2) << "PNG colour type";
    HRESULT hr = E_FAIL;
    auto image = loadCImage(bytes, &hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(image->GetWidth(), c.width);
    EXPECT_EQ(image->GetHeight(), c.height);
    EXPECT_EQ(image->GetBPP(), 24);
    EXPECT_FALSE(image->HasAlphaChannel());
    // Bottom-up, as GDI+ decoding gives it: rows run upwards in memory.
    const int stride = ((c.width * 24 + 31) / 32) * 4;
    // A negative pitch means the rows are bottom-up: row 1 lies one stride before row 0 in memory.
    EXPECT_EQ(image->GetPitch(), -stride);
    EXPECT_EQ(static_cast<const BYTE*>(image->GetPixelAddress(0, 1)),
              static_cast<const BYTE*>(image->GetBits()) - stride);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const BYTE* p = static_cast<const BYTE*>(image->GetPixelAddress(x, y));
            ASSERT_FALSE(p[0] == 0 && p[1] == 0 && p[2] == 0) << "pure black at " << x << "," << y;
        }
    }
}

// Twelve link-button states at 148 × 44; with the six small ones and the background, that makes
// the 19 pictures counted below.
INSTANTIATE_TEST_SUITE_P(
    LinkButtons, ButtonImage,
    ::testing::Values(ButtonCase{IDB_HOME_NORMAL, 148, 44}, ButtonCase{IDB_HOME_HOVER, 148, 44},
                      ButtonCase{IDB_HOME_PRESSED, 148, 44}, ButtonCase{IDB_GUIDE_NORMAL, 148, 44},
                      ButtonCase{IDB_GUIDE_HOVER, 148, 44}, ButtonCase{IDB_GUIDE_PRESSED, 148, 44},
                      ButtonCase{IDB_FORUM_NORMAL, 148, 44}, ButtonCase{IDB_FORUM_HOVER, 148, 44},
                      ButtonCase{IDB_FORUM_PRESSED, 148, 44}, ButtonCase{IDB_SERVICE_NORMAL, 148, 44},
                      ButtonCase{IDB_SERVICE_HOVER, 148, 44}, ButtonCase{IDB_SERVICE_PRESSED, 148, 44}));
INSTANTIATE_TEST_SUITE_P(SmallButtons, ButtonImage,
                         ::testing::Values(ButtonCase{IDB_MIN_NORMAL, 33, 33}, ButtonCase{IDB_MIN_HOVER, 33, 33},
                                           ButtonCase{IDB_MIN_PRESSED, 33, 33}, ButtonCase{IDB_CLOSE_NORMAL, 33, 33},
                                           ButtonCase{IDB_CLOSE_HOVER, 33, 33},
                                           ButtonCase{IDB_CLOSE_PRESSED, 33, 33}));

TEST(CImage, ThirtyTwoBitPngGivesThirtyTwoBitsWithStraightAlpha)
{
    HRESULT hr = E_FAIL;
    auto image = loadCImage(resourceBytes(IDB_BACKGROUND), &hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(image->GetBPP(), 32);
    EXPECT_TRUE(image->HasAlphaChannel());
    EXPECT_EQ(image->GetWidth(), 1044);
    EXPECT_EQ(image->GetHeight(), 616);
    // 1044 × 4 bytes per row, negative because the rows run bottom-up.
    EXPECT_EQ(image->GetPitch(), -1044 * 4);
    const BYTE* corner = static_cast<const BYTE*>(image->GetPixelAddress(0, 0));
    EXPECT_EQ(corner[3], 0);
    const BYTE* panel = static_cast<const BYTE*>(image->GetPixelAddress(353, 209));
    EXPECT_EQ(panel[0] | panel[1] | panel[2], 0);
    EXPECT_EQ(panel[3], 255);
    // Straight alpha: a translucent pixel keeps colour values above its
    // alpha somewhere along the soft edge.
    bool straight = false;
    // Stops at the first pixel whose alpha is below 128 but above 0 while its red is higher than
    // its alpha, which premultiplied data could not hold.
    for (int y = 0; y < 616 && !straight; ++y) {
        for (int x = 0; x < 1044 && !straight; ++x) {
            const BYTE* p = static_cast<const BYTE*>(image->GetPixelAddress(x, y));
            straight = p[3] > 0 && p[3] < 128 && p[2] > p[3];
        }
    }
    EXPECT_TRUE(straight);
}

TEST(CImage, CreateExMakesZeroedBitmapsOfTheAskedLayout)
{
    struct Case {
        int width, height, bpp;
        DWORD flags;
        int pitch;
        bool alpha;
    };
    // A negative height gives a positive, top-down pitch. Alpha is reported only for 32 bits with
    // createAlphaChannel: the 24-bit case with the flag still has none. Width 3 at 24 bits is 9
    // bytes, padded to 12.
    const Case cases[] = {
        {148, 44, 32, ATL::CImage::createAlphaChannel, -148 * 4, true},
        {33, 33, 24, 0, -100, false},
        {33, -33, 24, 0, 100, false},
        {10, 5, 32, 0, -40, false},
        {3, 2, 24, ATL::CImage::createAlphaChannel, -12, false},
    };
    for (const Case& c : cases) {
        ATL::CImage image;
        ASSERT_TRUE(image.CreateEx(c.width, c.height, c.bpp, kBiRgb, nullptr, c.flags)) << c.width;
        EXPECT_FALSE(image.IsNull());
        EXPECT_EQ(image.GetPitch(), c.pitch);
        EXPECT_EQ(image.GetBPP(), c.bpp);
        EXPECT_EQ(image.HasAlphaChannel(), c.alpha);
        // Height is reported as a positive number for both layouts.
        EXPECT_EQ(image.GetHeight(), c.height < 0 ? -c.height : c.height);
        const BYTE* last = static_cast<const BYTE*>(image.GetPixelAddress(image.GetWidth() - 1, image.GetHeight() - 1));
        // Reads the first byte of the last pixel, showing the new bitmap is zeroed.
        EXPECT_EQ(last[0], 0);
        // A second CreateEx on a live image is refused; Destroy empties it.
        EXPECT_FALSE(image.CreateEx(4, 4, 32, kBiRgb));
        image.Destroy();
        EXPECT_TRUE(image.IsNull());
        EXPECT_EQ(image.GetWidth(), 0);
    }
    ATL::CImage refused;
    // A zero width, 8 bits and compression 3 are each refused, and the image stays empty after all
    // three.
    EXPECT_FALSE(refused.CreateEx(0, 44, 32, kBiRgb));
    EXPECT_FALSE(refused.CreateEx(10, 10, 8, kBiRgb));
    EXPECT_FALSE(refused.CreateEx(10, 10, 32, 3 /* BI_BITFIELDS */));
    EXPECT_TRUE(refused.IsNull());
}

TEST(CImage, LoadReplacesThePreviousPicture)
{
    ATL::CImage image;
    // Load succeeds on an image that already holds a picture and replaces it, whereas a second
    // CreateEx is refused.
    ASSERT_TRUE(image.CreateEx(5, 5, 32, kBiRgb));
    IStream* stream = streamOver(resourceBytes(IDB_CLOSE_NORMAL));
    ASSERT_EQ(image.Load(stream), S_OK);
    stream->Release();
    EXPECT_EQ(image.GetWidth(), 33);
    EXPECT_EQ(image.GetBPP(), 24);
    // A null stream is refused with E_INVALIDARG.
    EXPECT_EQ(image.Load(nullptr), E_INVALIDARG);
}

} // namespace

namespace {

// Every picture of the module, as decoding it now gives it.
struct Decoded {
    // The resource bytes of one picture.
    std::vector<BYTE> bytes;
    // The reference decode of those bytes.
    std::optional<quarrow::DecodedImage> image;
};

// Two absent pictures count as the same, and one absent picture never matches. Otherwise size,
// alpha flag and every byte must agree.
bool samePicture(const std::optional<quarrow::DecodedImage>& a, const std::optional<quarrow::DecodedImage>& b)
{
    if (!a || !b) return !a && !b;
    return a->width == b->width && a->height == b->height && a->hasAlpha == b->hasAlpha &&
           std::equal(a->bgra.begin(), a->bgra.end(), b->bgra.begin(), b->bgra.end());
}

TEST(PngAhead, GivesEachPictureAsDecodingItNowWouldOnceAndThenDecodesAsUsual)
{
    std::vector<Decoded> pictures;
    // Walks the id range, skipping ids with no PNG resource; the first one found is the
    // background.
    for (WORD id = IDB_BACKGROUND; id <= IDB_MIN_NORMAL; ++id) {
        std::vector<BYTE> bytes = resourceBytes(id);
        if (bytes.empty()) continue;
        std::string error;
        // The reference result: decoded at once, with no help from a PngAhead.
        std::optional<quarrow::DecodedImage> now = quarrow::decodePngNow(bytes.data(), bytes.size(), error);
        ASSERT_TRUE(now) << id << ": " << error;
        pictures.push_back(Decoded{std::move(bytes), std::move(now)});
    }
    ASSERT_EQ(pictures.size(), 19u);
    const std::vector<BYTE>& background = pictures.front().bytes;
    // Half the background, which fails to decode, as the assertion below confirms.
    std::vector<BYTE> truncated(background.begin(), background.begin() + background.size() / 2);
    std::string truncatedError;
    ASSERT_FALSE(quarrow::decodePngNow(truncated.data(), truncated.size(), truncatedError));

    // Two rounds, each with a new PngAhead: the first is only destroyed, while the second calls
    // finish() before its end.
    for (int round = 0; round < 2; ++round) {
        quarrow::PngAhead ahead;
        // The background at once, most likely while it is being decoded;
        // the buttons in their order, some before the worker reaches them.
        for (const Decoded& p : pictures) {
            // Seeded with "stale" so the check below proves a successful decode clears the
            // message.
            std::string error = "stale";
            EXPECT_TRUE(samePicture(quarrow::PngDecoder::decode(p.bytes.data(), p.bytes.size(), error), p.image));
            EXPECT_EQ(error, "");
        }
        // Taken already: decoded again, the same.
        std::string error;
        // The background was handed out already; asking again must still give the same picture.
        EXPECT_TRUE(samePicture(quarrow::PngDecoder::decode(background.data(), background.size(), error),
                                pictures.front().image));
        // Not a picture of the module: decoded as usual, failure and all.
        EXPECT_FALSE(quarrow::PngDecoder::decode(truncated.data(), truncated.size(), error));
        EXPECT_EQ(error, truncatedError);
        if (round == 1) {
            // After finish(), decoding still gives the same picture.
            ahead.finish();
            EXPECT_TRUE(samePicture(quarrow::PngDecoder::decode(background.data(), background.size(), error),
                                    pictures.front().image));
        }
    }
}

} // namespace
