/*
 * Labels the image loader's queues by appending a suffix to the application identifier, and gives
 * the build's version, with a fallback when the build defines none.
 */
#include "platform/desktop/app_identity.hpp"

namespace sorvin::AppIdentity {

namespace QueueName {

const std::string& imageLoader() {
    // Built on the first call under the language's guarded static initialization, so concurrent
    // first callers are fine; later calls return the same string.
    static const std::string label = std::string(identifier) + ".image-loader";
    return label;
}

const std::string& fullResolutionLoader() {
    static const std::string label = std::string(identifier) + ".full-resolution-loader";
    return label;
}

const std::string& parameters() {
    static const std::string label = std::string(identifier) + ".parameters";
    return label;
}

} // namespace QueueName

std::string versionFrom(const char* buildVersion) {
    return buildVersion ? buildVersion : "0.0.0-dev";
}

std::string version() {
#ifdef SORVIN_VERSION
    return versionFrom(SORVIN_VERSION);
#else
    return versionFrom(nullptr);
#endif
}

} // namespace sorvin::AppIdentity
