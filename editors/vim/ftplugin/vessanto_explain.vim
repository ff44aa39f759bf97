" K shows why the bits of the line under the cursor are what they are: assembla --explain.
if exists("b:did_vessanto_explain")
  finish
endif
let b:did_vessanto_explain = 1

nnoremap <buffer> <silent> K :<C-U>call <SID>Explain(line('.'))<CR>

" The explanation of the buffer as it stands: a changed buffer goes to a scratch file with
" CR LF first, whose name the text then gives back as the buffer's. It opens in the preview
" window (:pclose or CTRL-W z closes it); the table is the working directory's, as for :make.
function! s:Explain(line) abort
  let l:file = expand('%')
  let l:read = l:file
  if &modified || !filereadable(l:file)
    let l:read = tempname()
    call writefile(map(getline(1, '$'), 'v:val . "\r"'), l:read, 'b')
  endif
  let l:text = systemlist('assembla --explain ' . shellescape(l:read) . ' ' . a:line)
  if l:read !=# l:file
    call delete(l:read)
    call map(l:text, 'substitute(v:val, "\\V" . escape(l:read, "\\"), escape(l:file, "\\&"), "g")')
  endif
  let l:back = win_getid()
  silent! pclose
  botright new
  setlocal buftype=nofile bufhidden=wipe noswapfile nobuflisted previewwindow
  call setline(1, l:text)
  setlocal nomodifiable
  execute 'resize' min([len(l:text), 20])
  call win_gotoid(l:back)
endfunction

let b:undo_ftplugin = get(b:, 'undo_ftplugin', '') . (exists('b:undo_ftplugin') ? ' | ' : '')
      \ . 'silent! nunmap <buffer> K | unlet! b:did_vessanto_explain'
