/*
 * Names the outcomes of circular buffer calls; getTimeBounds returns noError or cpuOverload.
 */
#pragma once

enum class CircularBufferError { noError, tooMuch, cpuOverload };
