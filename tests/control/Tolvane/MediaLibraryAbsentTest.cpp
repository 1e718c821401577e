/*
 * Loads the library at run time from a temporary folder, so that the test decides which companion
 * libraries lie beside it. Saving must fail while libTolvane.so is absent and work once it is
 * there.
 */
#include "ZqLynsor.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// Takes the signature from the header but the address from the loaded library.
#define EXPORT(name) reinterpret_cast<decltype(&name)>(dlsym(hLibrary, #name))

uint32_t SaveOnePixel(void* hLibrary)
{
    const ZQ_LYNSOR_DEVICE_INFO device{{.nTLayerType = ZQ_LYNSOR_GIGE_DEVICE}};
    void* handle = nullptr;
    EXPECT_EQ(EXPORT(ZQ_LYNSOR_CreateHandle)(&handle, &device, ZQ_LYNSOR_BUSINESS_CODE_READER), ZQ_LYNSOR_OK);

    unsigned char nPixel = 0;
    unsigned char file[2048];
    ZQ_LYNSOR_SAVE_IMAGE_PARAM save{&nPixel, 1, ZQ_LYNSOR_PIXEL_MONO8, 1, 1, file, 0, sizeof file, ZQ_LYNSOR_IMAGE_BMP};
    const uint32_t nRet = EXPORT(ZQ_LYNSOR_SaveImage)(handle, &save);
    // Makes the next call a new start, although the library stays loaded between the two.
    EXPORT(ZQ_LYNSOR_Finalize)();
    return nRet;
}

TEST(MediaLibrary, OnlySavingFailsWithoutItAndANewStartFindsIt)
{
    const TempFolder folder;
    const auto install = [&](const char* pName) {
        std::filesystem::copy_file(std::filesystem::path(ZQ_LIBRARY_DIR) / pName, folder / pName);
    };
    install("libZqLynsor.so");
    install("libZQGigEVision.so");
    void* hLibrary = dlopen((folder / "libZqLynsor.so").c_str(), RTLD_NOW);
    ASSERT_NE(hLibrary, nullptr) << dlerror();

    EXPECT_EQ(SaveOnePixel(hLibrary), ZQ_LYNSOR_E_NOMODULE);
    install("libTolvane.so");
    EXPECT_EQ(SaveOnePixel(hLibrary), ZQ_LYNSOR_OK);
}

}  // namespace
