#pragma once

#include "platform/http_client.h"

namespace quovex::platform {

/** HttpClient over Qt Network. Reads the body in blocks of 1024 bytes. */
class QtHttpClient : public HttpClient {
public:
    Response get(const Request &request) override;
};

} // namespace quovex::platform
