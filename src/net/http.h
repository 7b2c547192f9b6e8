#pragma once

// The HTTP layer in one include: requests and responses, the transport
// seam with its libcurl implementation, sessions, charset decoding.
#include "net/charset.h"
#include "net/error.h"
#include "net/http_session.h"
#include "net/message.h"
#include "net/transport.h"
