! Reads a series file as the post-processing programs do: the header lines as text, then
! records of nv numbers each (list-directed, a record may span lines) to the end of the file.
! Prints the header lines and every number, one a line.
program series_read
  implicit none
  character(len=400) :: arg, line
  integer :: nv, nh, i, ios, nrec
  real, allocatable :: v(:)
  call get_command_argument(1, arg)
  open(10, file=trim(arg), status='old', action='read')
  call get_command_argument(2, line)
  read(line, *) nh
  call get_command_argument(3, line)
  read(line, *) nv
  allocate(v(nv))
  do i = 1, nh
    read(10, '(A)') line
    write(*, '(A)') trim(line)
  end do
  nrec = 0
  do
    read(10, *, iostat=ios) (v(i), i = 1, nv)
    if (ios /= 0) exit
    nrec = nrec + 1
    do i = 1, nv
      write(*, '(ES16.8)') v(i)
    end do
  end do
  write(*, '(A,I0)') 'records ', nrec
  if (ios > 0) stop 2
end program series_read
