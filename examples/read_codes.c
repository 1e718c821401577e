/*
 * Lists the code readers on the network, opens one and prints the codes of the next parcels.
 *
 *     read_codes [parcels [folder [serial number]]]
 *
 * With a folder, each frame and its straightened label are written there as JPEG files. Without a serial number
 * the first reader is opened.
 *
 * Build: cc read_codes.c -I include -L build/lib -lZqLynsor
 */
#include <ZqLynsor.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum
{
    kParcelTimeoutMs = 10000
};

static bool Check(const char* what, uint32_t status)
{
    if (status != ZQ_LYNSOR_OK)
        fprintf(stderr, "%s failed with status 0x%08X\n", what, status);
    return status == ZQ_LYNSOR_OK;
}

static const ZQ_LYNSOR_DEVICE_INFO* FindReader(const char* serial)
{
    ZQ_LYNSOR_DEVICE_INFO_LIST list;
    if (!Check("Enumeration", ZQ_LYNSOR_EnumDevices(&list, ZQ_LYNSOR_GIGE_DEVICE, ZQ_LYNSOR_DEVICE_CLASS_STANDARD)))
        return NULL;

    const ZQ_LYNSOR_DEVICE_INFO* chosen = NULL;
    for (uint32_t i = 0; i < list.nDeviceNum; ++i)
    {
        const ZQ_JT_DEVICE_INFO* device = &list.pDeviceInfo[i]->stDevice;
        const uint32_t ip = device->nCurrentIp;
        printf("Reader %.32s, serial number %.16s, at %u.%u.%u.%u\n", device->chModelName, device->chSerialNumber,
               ip >> 24, ip >> 16 & 0xFF, ip >> 8 & 0xFF, ip & 0xFF);
        if (!chosen && (!serial || strncmp(serial, device->chSerialNumber, sizeof device->chSerialNumber) == 0))
            chosen = list.pDeviceInfo[i];
    }
    if (!chosen)
        fprintf(stderr, "The reader was not found.\n");
    return chosen;
}

static void PrintCodes(const ZQ_LYNSOR_CODEREADER_FRAME_INFO* frame)
{
    printf("\nParcel %u: %u x %u image of %u bytes%s\n", frame->nTriggerIndex, frame->nWidth, frame->nHeight,
           frame->nFrameLen, frame->bHasCode ? "" : ", no code");

    for (uint32_t i = 0; i < frame->pstCodeList->nCodeNum; ++i)
    {
        const ZQ_LYNSOR_CODE_INFO* code = &frame->pstCodeList->stCode[i];
        const int x = (code->stCorner[0].x + code->stCorner[2].x) / 2;
        const int y = (code->stCorner[0].y + code->stCorner[2].y) / 2;
        /* The text is not terminated. */
        printf("  %.*s  type %u  at (%d, %d)  %.1f degrees\n", (int)code->nLen, code->chCode, code->nCodeType, x, y,
               code->nAngle / 10.0);
    }
}

static bool WriteFile(const char* folder, const char* name, uint32_t number, const void* data, uint32_t length)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/%s-%u.jpg", folder, name, number);

    FILE* file = fopen(path, "wb");
    bool written = file && fwrite(data, 1, length, file) == length;
    if (file && fclose(file) != 0)
        written = false;

    if (written)
        printf("  wrote %s\n", path);
    else
        perror(path);
    return written;
}

/* The frame is a JPEG already, unless the reader is in raw mode; ZQ_LYNSOR_SaveImage takes both. */
static bool SaveFrame(void* handle, const char* folder, unsigned char* image,
                      const ZQ_LYNSOR_CODEREADER_FRAME_INFO* frame)
{
    ZQ_LYNSOR_SAVE_IMAGE_PARAM save = {
        .pData = image,
        .nDataLen = frame->nFrameLen,
        .enPixelType = frame->enPixelType,
        .nWidth = frame->nWidth,
        .nHeight = frame->nHeight,
        .nBufferSize = 3u * frame->nWidth * frame->nHeight + 4096,
        .nImageType = ZQ_LYNSOR_IMAGE_JPEG,
        .nJpgQuality = 90,
    };
    save.pImageBuffer = malloc(save.nBufferSize);

    const bool saved = Check("Saving the frame", ZQ_LYNSOR_SaveImage(handle, &save)) &&
                       WriteFile(folder, "frame", frame->nFrameNum, save.pImageBuffer, save.nImageLen);
    free(save.pImageBuffer);
    return saved;
}

static bool SaveLabel(void* handle, const char* folder, unsigned char* image, ZQ_LYNSOR_CODEREADER_FRAME_INFO* frame)
{
    if (!frame->bHasCode || frame->enPixelType != ZQ_LYNSOR_PIXEL_JPEG)
        return true;
    if (!Check("Finding the label", ZQ_LYNSOR_GetAlgorithmResult(handle, image, frame, ALGORITHM_TYPE_WAYBILL)))
        return false;

    const ZQ_LYNSOR_WAYBILL_INFO* label = &frame->pstWaybillList->stWaybill[0];
    return !label->pImage || WriteFile(folder, "label", frame->nFrameNum, label->pImage, label->nImageLen);
}

static bool ReadParcels(void* handle, int parcels, const char* folder)
{
    for (int i = 0; i < parcels; ++i)
    {
        unsigned char* image;
        ZQ_LYNSOR_CODEREADER_FRAME_INFO frame;
        if (!Check("Waiting for a parcel",
                   ZQ_LYNSOR_GetOneFrameTimeoutForCodeReader(handle, &image, &frame, kParcelTimeoutMs)))
            return false;

        PrintCodes(&frame);
        if (folder && frame.nFrameLen > 0 &&
            !(SaveFrame(handle, folder, image, &frame) && SaveLabel(handle, folder, image, &frame)))
            return false;
    }
    return true;
}

int main(int argc, char** argv)
{
    const int parcels = argc > 1 ? atoi(argv[1]) : 5;
    const char* folder = argc > 2 ? argv[2] : NULL;

    const ZQ_LYNSOR_DEVICE_INFO* reader = FindReader(argc > 3 ? argv[3] : NULL);
    void* handle;
    if (!reader || !Check("Creating a handle", ZQ_LYNSOR_CreateHandle(&handle, reader, ZQ_LYNSOR_BUSINESS_CODE_READER)))
        return EXIT_FAILURE;

    const ZQ_LYNSOR_OPEN_PARAM open = {.nAccessMode = ZQ_LYNSOR_ACCESS_EXCLUSIVE};
    const bool done = Check("Opening the reader", ZQ_LYNSOR_OpenDevice(handle, open)) &&
                      Check("Starting", ZQ_LYNSOR_StartGrabbing(handle)) && ReadParcels(handle, parcels, folder);

    ZQ_LYNSOR_DestroyHandle(handle); /* Also stops and closes. */
    ZQ_LYNSOR_Finalize();
    return done ? EXIT_SUCCESS : EXIT_FAILURE;
}
