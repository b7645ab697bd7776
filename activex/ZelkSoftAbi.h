#pragma once

/* The binary interface of the control module ZELKSoft.so, in plain C so that a host needs nothing of the
 * module to use it. The module exports exactly four functions:
 *   DllRegisterServer, DllUnregisterServer  -> ZELK_HRESULT (void)
 *   DllCanUnloadNow                          -> ZELK_S_OK when no object or lock is left, else ZELK_S_FALSE
 *   DllGetClassObject(clsid, iid, &factory)  -> the class factory of a class of the module
 * A factory creates its class's object as a Qt widget (QWidget*) inside the parent widget the host gives;
 * the host owns the widget and deletes it. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t ZELK_HRESULT;

typedef struct ZelkGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
} ZelkGuid;

#define ZELK_S_OK ((ZELK_HRESULT)0)
#define ZELK_S_FALSE ((ZELK_HRESULT)1)
#define ZELK_E_NOINTERFACE ((ZELK_HRESULT)0x80004002u)
#define ZELK_E_POINTER ((ZELK_HRESULT)0x80004003u)
#define ZELK_E_FAIL ((ZELK_HRESULT)0x80004005u)
#define ZELK_CLASS_E_CLASSNOTAVAILABLE ((ZELK_HRESULT)0x80040111u)
#define ZELK_SELFREG_E_TYPELIB ((ZELK_HRESULT)0x80040200u)
#define ZELK_SELFREG_E_CLASS ((ZELK_HRESULT)0x80040201u)
#define ZELK_E_OUTOFMEMORY ((ZELK_HRESULT)0x8007000Eu)

typedef struct ZelkClassFactory ZelkClassFactory;
struct ZelkClassFactory {
    /* Creates the object as a widget with the parent (may be null) for the interface iid (IUnknown, or
     * the class's own interface); *object receives the QWidget*. */
    ZELK_HRESULT (*CreateInstance)(ZelkClassFactory* self, void* parentWidget, const ZelkGuid* iid, void** object);
    /* Keeps the module loaded while lock is non-zero (counted). */
    ZELK_HRESULT (*LockServer)(ZelkClassFactory* self, int32_t lock);
    uint32_t (*AddRef)(ZelkClassFactory* self);
    uint32_t (*Release)(ZelkClassFactory* self);
    /* The class ids of the property pages of the class: *count holds the room in pages and receives
     * the number of pages (ZELK_S_FALSE when the room was too small). */
    ZELK_HRESULT (*GetPropertyPages)(ZelkClassFactory* self, ZelkGuid* pages, uint32_t* count);
};

typedef ZELK_HRESULT (*ZelkDllRegisterServerFn)(void);
typedef ZELK_HRESULT (*ZelkDllUnregisterServerFn)(void);
typedef ZELK_HRESULT (*ZelkDllCanUnloadNowFn)(void);
typedef ZELK_HRESULT (*ZelkDllGetClassObjectFn)(const ZelkGuid* clsid, const ZelkGuid* iid, void** factory);

#ifdef __cplusplus
}
#endif
