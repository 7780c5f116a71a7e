// Everything a module needs, in one include.
#pragma once

#include "base.h"
#include "datainfo.h"
#include "exports.h"
#include "helpers.h"
#include "im.h"
#include "module.h"
#include "packet.h"
#include "records.h"
#include "services.h"
#include "strings.h"
#include "tcp.h"
