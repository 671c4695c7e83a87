/*
 * An empty class with no state or behaviour of its own.
 */
#pragma once

class Console {};
