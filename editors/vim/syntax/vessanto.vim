" assembla's sources: each field coloured by its columns.
if exists("b:current_syntax")
  finish
endif

" Later matches win where several start in one column, so the comment line comes last.
syntax match vessantoLabel    /^.\{1,8}/
syntax match vessantoColumn9  /\%9c[^ ]/
syntax match vessantoMnemonic /\%10c.\{1,3}/
syntax match vessantoMode     /\%13c.\{1,3}/
syntax match vessantoSpare    /\%16c \=[^ ]/
syntax match vessantoOperand  /\%18c.\{1,8}/
syntax match vessantoNumber   /\%18c *[-+]\=\(\$\x\+\|\d\+\)\%26c/
syntax match vessantoNote     /\%26c.\{1,8}/
syntax match vessantoUnread   /\%34c.*/
syntax match vessantoComment  /\%10c[;*].*/
syntax match vessantoTab      /\t/

highlight default link vessantoLabel    Identifier
highlight default link vessantoColumn9  Error
highlight default link vessantoMnemonic Statement
highlight default link vessantoMode     Type
highlight default link vessantoSpare    Error
highlight default link vessantoOperand  Constant
highlight default link vessantoNumber   Number
highlight default link vessantoNote     Comment
highlight default link vessantoUnread   Error
highlight default link vessantoComment  Comment
highlight default link vessantoTab      Error

let b:current_syntax = "vessanto"
