/*
 * An empty class; despite its name it defines no enumerators or constants.
 */
#pragma once

class ConstantEnum {};
