#pragma once
// A data asset: values set with the content rather than a scene object. An asset counts as
// loaded while something (a scene's component, a test) holds it and it is registered with the
// scene directory.

#include <memory>

namespace platform {

class DataAsset : public std::enable_shared_from_this<DataAsset> {
public:
    virtual ~DataAsset() = default;
};

}  // namespace platform
