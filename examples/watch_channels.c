/*
 * Prints the codes of every channel of a reader as they come, and carries on when the reader has been away.
 *
 *     watch_channels [seconds [serial number]]
 *
 * Build: cc watch_channels.c -I include -L build/lib -lZqLynsor -pthread
 */
#define _POSIX_C_SOURCE 200809L

#include <ZqLynsor.h>

#include <semaphore.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Runs on the channel's own thread, beside the other channels' callbacks. */
static void OnFrame(unsigned char* image, ZQ_LYNSOR_CODEREADER_FRAME_INFO* frame, void* user)
{
    (void)image;
    (void)user;
    for (uint32_t i = 0; i < frame->pstCodeList->nCodeNum; ++i)
    {
        const ZQ_LYNSOR_CODE_INFO* code = &frame->pstCodeList->stCode[i];
        printf("Channel %u, frame %u: %.*s\n", frame->nChannelID, frame->nFrameNum, (int)code->nLen, code->chCode);
    }
}

static void OnException(uint32_t message, void* lost)
{
    if (message == ZQ_LYNSOR_EXCEPTION_DEVICE_OFFLINE)
        sem_post(lost);
}

/* For the reader with this serial number, or for the first one. */
static void* CreateHandle(const char* serial)
{
    ZQ_LYNSOR_DEVICE_INFO_LIST list = {0};
    ZQ_LYNSOR_EnumDevices(&list, ZQ_LYNSOR_GIGE_DEVICE, ZQ_LYNSOR_DEVICE_CLASS_STANDARD);

    void* handle = NULL;
    for (uint32_t i = 0; i < list.nDeviceNum && !handle; ++i)
    {
        const ZQ_JT_DEVICE_INFO* device = &list.pDeviceInfo[i]->stDevice;
        if (!serial || strncmp(serial, device->chSerialNumber, sizeof device->chSerialNumber) == 0)
            ZQ_LYNSOR_CreateHandle(&handle, list.pDeviceInfo[i], ZQ_LYNSOR_BUSINESS_CODE_READER);
    }
    return handle;
}

static uint32_t ChannelCount(void* handle)
{
    ZQ_LYNSOR_INT_VALUE_EX count;
    return ZQ_LYNSOR_GetIntValue(handle, "GevMessageChannelCnt", &count) == ZQ_LYNSOR_OK ? (uint32_t)count.nCurValue
                                                                                         : 1;
}

/* Leaves the handle grabbing, or else closed. */
static uint32_t Connect(void* handle, sem_t* lost)
{
    const ZQ_LYNSOR_OPEN_PARAM open = {.nAccessMode = ZQ_LYNSOR_ACCESS_EXCLUSIVE};
    uint32_t status = ZQ_LYNSOR_OpenDevice(handle, open);
    if (status != ZQ_LYNSOR_OK)
        return status;

    status = ZQ_LYNSOR_RegisterExceptionCallBack(handle, OnException, lost);
    const uint32_t channels = ChannelCount(handle);
    for (uint32_t channel = 0; channel < channels && status == ZQ_LYNSOR_OK; ++channel)
        status = ZQ_LYNSOR_MSC_RegisterImageCallBackForCodeReader(handle, channel, OnFrame, NULL);
    if (status == ZQ_LYNSOR_OK)
        status = ZQ_LYNSOR_StartGrabbing(handle);

    if (status == ZQ_LYNSOR_OK)
        printf("Watching %u channel(s).\n", channels);
    else
        ZQ_LYNSOR_CloseDevice(handle);
    return status;
}

/* Returns whether the reader was there at the end. */
static bool Watch(void* handle, sem_t* lost, const struct timespec* end)
{
    while (time(NULL) < end->tv_sec)
    {
        const uint32_t status = Connect(handle, lost);
        if (status != ZQ_LYNSOR_OK)
        {
            printf("No connection (status 0x%08X); trying again.\n", status);
            sleep(1);
            continue;
        }
        if (sem_timedwait(lost, end) != 0)
            return true;

        printf("The reader is gone.\n");
        ZQ_LYNSOR_CloseDevice(handle);
    }
    return false;
}

int main(int argc, char** argv)
{
    const struct timespec end = {.tv_sec = time(NULL) + (argc > 1 ? atoi(argv[1]) : 60)};
    setvbuf(stdout, NULL, _IOLBF, 0);

    void* handle = CreateHandle(argc > 2 ? argv[2] : NULL);
    if (!handle)
    {
        fprintf(stderr, "The reader was not found.\n");
        return EXIT_FAILURE;
    }

    sem_t lost;
    sem_init(&lost, 0, 0);
    const bool connected = Watch(handle, &lost, &end);

    ZQ_LYNSOR_DestroyHandle(handle);
    ZQ_LYNSOR_Finalize();
    return connected ? EXIT_SUCCESS : EXIT_FAILURE;
}
