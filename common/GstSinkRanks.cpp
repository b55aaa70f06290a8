/*
 * Lowers the rank of two Qt sink elements in the GStreamer registry to none, so GStreamer's
 * automatic element choice passes over them. It acts only when GStreamer is already loaded in the
 * process, and reaches its functions through dlsym, so no link to it is needed.
 */
#include "GstSinkRanks.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#endif

void GstSinkRanks::keepQtSinksOutOfAutoplug()
{
#ifdef Q_OS_LINUX
    // Only when the multimedia backend has loaded GStreamer; it is not linked here.
    void *library = dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD returns a handle only when the library is already loaded; otherwise nothing is
    // done.
    if (!library)
        return;
    using RegistryGet = void *(*)();
    using LookupFeature = void *(*)(void *, const char *);
    using SetRank = void (*)(void *, unsigned);
    using Unref = void (*)(void *);
    const auto registryGet = reinterpret_cast<RegistryGet>(dlsym(library, "gst_registry_get"));
    const auto lookup =
        reinterpret_cast<LookupFeature>(dlsym(library, "gst_registry_lookup_feature"));
    const auto setRank = reinterpret_cast<SetRank>(dlsym(library, "gst_plugin_feature_set_rank"));
    const auto unref = reinterpret_cast<Unref>(dlsym(library, "gst_object_unref"));
    if (registryGet && lookup && setRank && unref) {
        void *registry = registryGet();
        for (const char *name : {"qtvideosink", "qtsubtitlesink"}) {
            if (void *feature = registry ? lookup(registry, name) : nullptr) {
                setRank(feature, 0); // GST_RANK_NONE
                // Releases the reference the lookup returned, once the rank is set.
                unref(feature);
            }
        }
    }
    // Balances the reference dlopen took; the library was loaded before and stays loaded.
    dlclose(library);
#endif
}
